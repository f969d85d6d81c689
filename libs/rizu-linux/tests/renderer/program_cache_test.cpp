/*
 * Tests the folder of linked programs, first on its own with made-up bytes and then through a
 * renderer that starts several times on the same folder. A key is derived from the driver, vertex
 * and fragment texts, a binary is stored under it, and a load either returns the same bytes or
 * nothing. The renderer tests compare pixels with a start that uses no folder, and follow inode
 * numbers to tell a loaded program from one stored anew. A separate test checks the rounding of
 * record buffer sizes.
 */
#include "renderer/program_cache.hpp"

#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <map>

#include "renderer/gpu_records.hpp"
#include "renderer/render_fixture.hpp"

namespace rizu_linux::testing {
namespace {

namespace fs = std::filesystem;

// A folder of its own for each test, removed with its contents at the end of the scope. Declare it
// before whatever uses the folder, so that it goes last.
struct TempDir {
    fs::path path;
    TempDir()
    {
        std::string pattern = (fs::temp_directory_path() / "rizu-programs-XXXXXX").string();
        // mkdtemp writes the chosen name over the X characters in place, so the pattern has to be
        // a writable string.
        path = ::mkdtemp(pattern.data());
    }
    ~TempDir() { fs::remove_all(path); }
};

// Stands in for a driver's binary. The cache does not need a real program, as it just has to hand
// back the format and bytes it was given.
ProgramBinary binary_of(std::string_view text, std::uint32_t format = 0x8741)
{
    ProgramBinary b{format, {}};
    for (char c : text)
        b.bytes.push_back(static_cast<std::byte>(c));
    return b;
}

std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write_file(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(ProgramCache, StoredBinariesComeBackUnderTheirKeyOnly)
{
    TempDir tmp;
    const ProgramCache cache(tmp.path / "not" / "made" / "yet");
    const std::string key = ProgramCache::key("driver", "vertex", "fragment");
    // A folder that does not exist yet counts as a plain miss. The store below creates all its
    // missing levels.
    EXPECT_FALSE(cache.load(key));
    ASSERT_TRUE(cache.store(key, binary_of("the linked program", 7)));

    auto loaded = cache.load(key);
    ASSERT_TRUE(loaded);
    // The format must come back as well as the bytes. The next line compares the bytes alone,
    // because that second binary carries the default format.
    EXPECT_EQ(loaded->format, 7u);
    EXPECT_EQ(loaded->bytes, binary_of("the linked program").bytes);
    // Another driver, another source, or text moved across the parts.
    for (const std::string& other : {ProgramCache::key("driver 2", "vertex", "fragment"),
                                     ProgramCache::key("driver", "vertex", "fragment 2"),
                                     ProgramCache::key("driver", "vertexf", "ragment")})
        EXPECT_FALSE(cache.load(other)) << other;
    // Storing again replaces the file whole and leaves no temporary behind.
    ASSERT_TRUE(cache.store(key, binary_of("relinked")));
    EXPECT_EQ(cache.load(key)->bytes, binary_of("relinked").bytes);
    // One entry in the folder means that the second store took the place of the first and that
    // nothing else was left there.
    EXPECT_EQ(std::distance(fs::directory_iterator(cache.dir()), fs::directory_iterator()), 1);
}

TEST(ProgramCache, DamagedFilesAreNotUsed)
{
    TempDir tmp;
    const ProgramCache cache(tmp.path);
    const std::string key = ProgramCache::key("driver", "vertex", "fragment");
    ASSERT_TRUE(cache.store(key, binary_of("a linked program of some length")));
    const fs::path path = cache.path_of(key);
    const std::string good = read_file(path);
    // The edits below touch fixed places up to byte 32, so the file must be longer than that for
    // each of them to hit what its name says.
    ASSERT_GT(good.size(), 40u);

    // Every entry takes a copy of the good file and spoils one thing. The flipped byte near the
    // end leaves the length right, so checking sizes is not enough to catch it. The two length
    // entries overwrite the eight bytes at offset 24, once with the largest value and once with
    // zero.
    const std::map<std::string, std::function<std::string(std::string)>> damages = {
        {"empty", [](std::string) { return std::string(); }},
        {"header cut", [](std::string s) { return s.substr(0, 20); }},
        {"bytes cut", [](std::string s) { return s.substr(0, s.size() - 3); }},
        {"bytes added", [](std::string s) { return s + "x"; }},
        {"byte flipped", [](std::string s) { s[s.size() - 5] ^= 0x20; return s; }},
        {"magic", [](std::string s) { s[0] = 'X'; return s; }},
        {"other key", [](std::string s) { s[8] ^= 1; return s; }},
        {"huge length", [](std::string s) { return s.replace(24, 8, 8, '\xff'); }},
        {"zero length", [](std::string s) { return s.replace(24, 8, 8, '\0'); }},
    };
    for (const auto& [name, damage] : damages) {
        write_file(path, damage(good));
        EXPECT_FALSE(cache.load(key)) << name;
    }
    // Restoring the good bytes makes the load work again, so the refusals came from the damage and
    // the cache keeps no memory of them.
    write_file(path, good);
    EXPECT_TRUE(cache.load(key));
}

TEST(ProgramCache, AFolderThatCannotBeMadeFailsTheStoreOnly)
{
    TempDir tmp;
    write_file(tmp.path / "file", "not a folder");
    // A plain file stands where a parent folder is needed, so the folder cannot be created. The
    // store must report this as a failed result, and the load is an ordinary miss.
    const ProgramCache cache(tmp.path / "file" / "programs");
    const std::string key = ProgramCache::key("driver", "vertex", "fragment");
    EXPECT_FALSE(cache.store(key, binary_of("program")));
    EXPECT_FALSE(cache.load(key));
    // An empty binary is refused even though the folder itself is usable, and an empty folder path
    // makes the store fail as well.
    EXPECT_FALSE(ProgramCache(tmp.path).store(key, binary_of("")));
    EXPECT_FALSE(ProgramCache({}).store(key, binary_of("program")));
}

// The store of any record count keeps the driver's view of it alike: never a
// power of two, never with bits 8 to 15 all clear.
TEST(GlRenderer, RecordStoresKeepOneShapeForTheDriver)
{
    for (std::size_t stride : {16u, 100u, 148u, 164u, 180u, 208u, 436u, 560u})
        for (std::size_t count = 1; count <= (1u << 16); count <<= 1) {
            // With a stride of 16 the product is always a power of two. At 4096 records it is
            // 65536, which also has bits 8 to 15 clear, so the size has to be padded, by at most
            // 1024 bytes.
            const std::size_t bytes = stride * count;
            const std::size_t store = records_store_bytes(bytes);
            EXPECT_GE(store, bytes);
            EXPECT_LE(store, bytes + 1024);
            EXPECT_FALSE(std::has_single_bit(store)) << bytes;
            // Shifting by 8 and masking with 0xff leaves exactly bits 8 to 15.
            EXPECT_NE((store >> 8) & 0xff, 0u) << bytes;
        }
}

// A soft shadow, a rounded quad with a border and a plain quad, chosen to need several programs.
// The test below relies on at least two being stored.
rizu::Scene sample_scene()
{
    rizu::Scene scene;
    rizu::Shadow shadow;
    shadow.element_bounds = bounds(4, 4, 20, 12);
    shadow.bounds = bounds(2, 2, 24, 16);
    shadow.blur_radius = 2;
    shadow.content_mask = full_mask();
    shadow.color = rizu::hsla(0, 0, 0, 0.5f);
    scene.insert_primitive(shadow);
    rizu::Quad q = quad(bounds(6, 6, 20, 12), rizu::hsla(0.6f, 0.8f, 0.5f, 1));
    q.corner_radii = corners(4);
    q.border_widths = edges(1);
    q.border_color = rizu::hsla(0, 0, 0, 1);
    scene.insert_primitive(q);
    scene.insert_primitive(quad(bounds(30, 4, 8, 8), rizu::hsla(0.1f, 0.9f, 0.5f, 1)));
    scene.finish();
    return scene;
}

// What one start leaves to compare: the picture, and whether the renderer accepted the folder.
struct Start {
    std::vector<std::uint8_t> pixels;
    bool kept = false;
};

// One start of a window: a fresh renderer with the folder draws the scene.
Start start_with(const fs::path& dir)
{
    auto renderer = headless_renderer();
    Start s;
    // The folder is set before the first draw of a fresh renderer, so the programs needed by the
    // scene can be looked up there.
    s.kept = renderer->set_program_cache_dir(dir);
    EXPECT_TRUE(renderer->resize(48, 24));
    renderer->set_background_appearance(rizu::WindowBackgroundAppearance::Opaque);
    rizu::Scene scene = sample_scene();
    auto drawn = renderer->draw(scene);
    EXPECT_TRUE(drawn) << (drawn ? "" : drawn.error().to_string());
    s.pixels = renderer->read_pixels();
    return s;
}

// Maps each file to its inode number. Storing a program again puts a new file in place and changes
// the number, while a file that was just read keeps it.
std::map<fs::path, ino_t> files_in(const fs::path& dir)
{
    std::map<fs::path, ino_t> files;
    for (const auto& entry : fs::directory_iterator(dir)) {
        struct stat st {};
        ::stat(entry.path().c_str(), &st);
        files[entry.path()] = st.st_ino;
    }
    return files;
}

TEST(GlRenderer, ProgramsAreKeptAndLoadedAtTheNextStartAndRefusedOnesCompiled)
{
    TempDir tmp;
    const fs::path dir = tmp.path / "gl-programs";
    // The start without a folder gives the reference picture that every later start must match
    // byte for byte.
    const Start compiled = start_with({});
    EXPECT_FALSE(compiled.kept);

    const Start first = start_with(dir);
    if (!first.kept)
        GTEST_SKIP() << "the driver hands out no program binaries (its shader cache is off)";
    EXPECT_EQ(first.pixels, compiled.pixels);
    const auto stored = files_in(dir);
    ASSERT_GE(stored.size(), 2u);

    // Loaded, not compiled and stored again: the files are the same ones.
    const Start second = start_with(dir);
    EXPECT_EQ(second.pixels, compiled.pixels);
    EXPECT_EQ(files_in(dir), stored);

    // A binary form the driver does not know passes the file's own checks
    // (which cover the key and the bytes): the driver refuses it, the
    // program is compiled and kept anew.
    for (const auto& [path, inode] : stored) {
        std::string bytes = read_file(path);
        // Bytes 16 to 19 hold the binary format. write_file overwrites the file in place and keeps
        // its inode, so a different number later can come only from the renderer storing the
        // program again.
        bytes.replace(16, 4, 4, '\x5a');
        write_file(path, bytes);
    }
    const Start refused = start_with(dir);
    EXPECT_EQ(refused.pixels, compiled.pixels);
    const auto rewritten = files_in(dir);
    // The same number of files shows that the new binaries replaced the refused ones under their
    // old names.
    ASSERT_EQ(rewritten.size(), stored.size());
    for (const auto& [path, inode] : rewritten)
        EXPECT_NE(inode, stored.at(path)) << path;
    // One more start shows that the replacements are usable, since their files stay untouched this
    // time.
    const Start after = start_with(dir);
    EXPECT_EQ(after.pixels, compiled.pixels);
    EXPECT_EQ(files_in(dir), rewritten);
}

} // namespace
} // namespace rizu_linux::testing
