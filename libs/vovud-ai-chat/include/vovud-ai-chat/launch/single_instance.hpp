#pragma once

// One running program per data folder. Two programs writing one database
// would each show only their own new messages, so the first program to start
// on a folder owns it: it holds a lock in the folder and listens for later
// starts, and a later start asks it to bring its window to the front and ends.
//
// The lock is a file lock, released by the kernel when the owner ends in any
// way, so a crashed program never locks the folder out. Requests come over a
// local socket and are served only from the owner's own user.

#include <filesystem>
#include <functional>
#include <memory>

#include <xstd/error.hpp>

namespace rizu {
class App;
}

namespace vovud_ai_chat::app {

class SingleInstance {
public:
    enum class Role { Owner, Second };

    // Claims the data folder (creating it when needed). Owner: this program
    // holds the folder; Second: another program holds it. An error when the
    // folder or its lock cannot be opened: the program then runs unguarded.
    static xstd::Result<SingleInstance> claim(const std::filesystem::path& data_dir);

    SingleInstance(SingleInstance&&) noexcept;
    SingleInstance& operator=(SingleInstance&&) noexcept;
    ~SingleInstance();

    Role role() const;

    // Second: asks the owner to bring its window to the front and answers
    // Second. When the owner ended meanwhile, this program takes the folder
    // and answers Owner. An error when the owner could not be reached within
    // a few seconds.
    xstd::Result<Role> ask_owner_to_activate();

    // Owner: after the launch, every request of a later start activates the
    // application's first window (the main window). Served on a thread of its
    // own until this object goes.
    void serve(rizu::App& app);

private:
    struct State;
    explicit SingleInstance(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

} // namespace vovud_ai_chat::app
