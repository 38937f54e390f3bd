// How the build comes by libfdt's tarball, with a stand-in for the mirror.
#include "tests/support/files.h"
#include "tests/support/process.h"

#include <gmock/gmock.h>

namespace {

namespace fs = std::filesystem;

/// A project that holds cmake/libfdt.cmake alone. Its fetches bring `on_mirror`, and overwrite
/// nothing.
fs::path make_project(const bytes& on_mirror, const fs::path& download) {
    fs::path project = temporary_path("project");
    const fs::path fetch = project / "tools/apt_fetch.sh";
    // The real libfdt.cmake is included by its absolute path, while the project around it is the
    // temporary one, so the script and the downloads that it uses are those made here.
    write_file(project / "CMakeLists.txt",
               to_bytes("cmake_minimum_required(VERSION 3.25)\n"
                        "project(fetch C)\n"
                        "include(\"" SOURCE_FOLDER "/cmake/libfdt.cmake\")\n"));
    write_file(project / "mirror" / download.filename(), on_mirror);
    // The fourth argument is where the file goes. With -n, cp leaves an existing file alone, so a
    // damaged tarball has to be removed before the fetch, or the damage stays and the second row
    // of the test fails.
    write_file(fetch, to_bytes("#!/bin/sh\n"
                               "echo mirror asked\n"
                               "cp -n \"${0%/*}\"/../mirror/* \"$4\"\n"));
    fs::permissions(fetch, fs::perms::owner_all);
    return project;
}

// The mirror offers the opposite of what a needless fetch should leave unnoticed: a cut file
// beside a whole download, and a whole one beside the user's cut file. In the third row the fetch
// brings another cut file, which must end in an error and not in another try.
TEST(libfdt_tarball, a_damaged_one_is_fetched_again_once_unless_the_user_named_it) {
    const fs::path download = "downloads/device-tree-compiler_1.7.2.orig.tar.xz";
    const bytes whole = read_file(LIBFDT_TARBALL);
    const bytes cut(whole.begin(), whole.begin() + 1000);
    const struct {
        const char* what;
        const bytes& before;
        bool is_named;
        const bytes& on_mirror;
        bool fetches;
        const bytes& after;
    } cases[] = {
        {"a whole download", whole, false, cut, false, whole},
        {"a broken download", cut, false, whole, true, whole},
        {"a broken mirror", cut, false, cut, true, cut},
        {"the user's own file", cut, true, whole, false, cut},
    };
    for (const auto& row : cases) {
        const fs::path project = make_project(row.on_mirror, download);
        const fs::path tarball = project / download;
        write_file(tarball, row.before);

        // The tarball lies at the download path in each row, so the option alone tells the user's
        // file from a download. An empty value counts as not naming one.
        process cmake({"cmake", "-S", project, "-B", project / "target", "-G", "Ninja",
                       "-DCMAKE_C_COMPILER=clang",
                       "-DLIBFDT_TARBALL=" + (row.is_named ? tarball.string() : "")});
        const bool succeeded = cmake.wait_for_exit() == 0;
        const std::string& output = cmake.output();
        SCOPED_TRACE(row.what + ("\n" + output));
        EXPECT_EQ(succeeded, row.after == whole);
        EXPECT_EQ(output.find("SHA-256") == std::string::npos, succeeded);
        EXPECT_EQ(output.find("mirror asked") != std::string::npos, row.fetches);
        // The first and the last occurrence coincide if the mirror was asked once, and both are
        // npos if it was not asked.
        EXPECT_EQ(output.find("mirror asked"), output.rfind("mirror asked"));
        EXPECT_TRUE(read_file(tarball) == row.after);
    }
}

} // namespace
