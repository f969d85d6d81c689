// The icon files, their index, names and paths are generated at build time
// (see CMakeLists.txt); the element builders are inline. This unit keeps
// the library a compiled one for the generated sources.
#include <lucide-icons/lucide_icon.hpp>
