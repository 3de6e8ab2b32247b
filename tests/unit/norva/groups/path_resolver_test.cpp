/*
 * Checks PathResolver's POSIX-style path handling against a table of paths: basename, dirname,
 * extension, normalised form and absoluteness, plus basename with a suffix and joining of parts.
 */
#include "norva/groups/path_resolver.hpp"

#include <gtest/gtest.h>

namespace norva {
namespace {

// One path with its expected basename, dirname, extension and normalised form.
struct PathCase {
  const char* path;
  const char* basename;
  const char* dirname;
  const char* extname;
  const char* normalized;
};

// Trailing slashes are ignored by basename and dirname but kept by normalize. A leading-dot name
// has no extension, and "file." has extension ".". dirname does not normalise, so "./a/../b/./c"
// keeps "./a/../b/.". A ".." above the root is dropped, so "/../x/.." becomes "/".
constexpr PathCase kCases[] = {
    {"", "", ".", "", "."},
    {"/", "/", "/", "", "/"},
    {"//", "/", "/", "", "/"},
    {"a", "a", ".", "", "a"},
    {"/usr/lib", "lib", "/usr", "", "/usr/lib"},
    {"/usr/lib/", "lib", "/usr", "", "/usr/lib/"},
    {"/usr//lib//", "lib", "/usr", "", "/usr/lib/"},
    {"a/b.tar.gz", "b.tar.gz", "a", ".gz", "a/b.tar.gz"},
    {"/home/.profile", ".profile", "/home", "", "/home/.profile"},
    {"file.", "file.", ".", ".", "file."},
    {"..", "..", ".", "", ".."},
    {"./a/../b/./c", "c", "./a/../b/.", "", "b/c"},
    {"a/..", "..", "a", "", "."},
    {"a/../", "..", "a", "", "./"},
    {"../../x", "x", "../..", "", "../../x"},
    {"/../x/..", "..", "/../x", "", "/"},
};

TEST(PathResolver, PosixComponents) {
  PathResolver r;
  for (const PathCase& c : kCases) {
    SCOPED_TRACE(std::string("path \"") + c.path + "\"");
    EXPECT_EQ(r.basename(c.path), c.basename);
    EXPECT_EQ(r.dirname(c.path), c.dirname);
    EXPECT_EQ(r.extname(c.path), c.extname);
    EXPECT_EQ(r.normalize(c.path), c.normalized);
    // A path counts as absolute exactly when it starts with '/'. The empty path's first char is
    // the terminator, so it is not absolute.
    EXPECT_EQ(r.is_absolute(c.path), c.path[0] == '/');
  }
}

// The suffix goes only when it matches the end and the name is longer than the suffix, so ".pdf"
// stays ".pdf".
TEST(PathResolver, BasenameDropsAMatchingSuffixOnlyFromALongerName) {
  PathResolver r;
  EXPECT_EQ(r.basename("/a/report.pdf", ".pdf"), "report");
  EXPECT_EQ(r.basename("/a/report.pdf", ".txt"), "report.pdf");
  EXPECT_EQ(r.basename("/a/.pdf", ".pdf"), ".pdf");
}

// Empty parts are skipped, and all-empty gives ".". Parts are joined with "/" and then normalised,
// so "/b" does not restart at the root and a trailing slash survives.
TEST(PathResolver, JoinSkipsEmptyPartsAndNormalises) {
  PathResolver r;
  EXPECT_EQ(r.join({}), ".");
  EXPECT_EQ(r.join({"", ""}), ".");
  EXPECT_EQ(r.join({"/usr", "", "lib/", "../share"}), "/usr/share");
  EXPECT_EQ(r.join({"a", "/b"}), "a/b");
  EXPECT_EQ(r.join({"a", "b/"}), "a/b/");
}

}  // namespace
}  // namespace norva
