#pragma once

// Declarations of the framework's central types, for headers that only pass
// them by reference or pointer. Include the type's own header where its
// members are used.

namespace rizu {

// Async core (the scheduler library).
template <typename T>
class Task;
class ForegroundExecutor;
class BackgroundExecutor;
class PlatformScheduler;
class PlatformDispatcher;

// Application and windows.
class App;
class AsyncApp;
class WeakApp;
class Window;
class WeakWindow;
struct WindowHandle;
struct WindowId;

// Entities.
class AnyEntity;
class AnyWeakEntity;
template <typename T>
class Entity;
template <typename T>
class WeakEntity;
template <typename T>
class Context;
class Subscription;

// Elements and views.
class AnyElement;
class AnyView;
class FocusHandle;
class SharedString;

} // namespace rizu
