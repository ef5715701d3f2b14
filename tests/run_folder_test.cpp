// Where the installed program runs and finds its music: the state folder by the base directory
// rules, the folders it makes, and the run folder it enters from a folder it can or cannot write.
#include "desktop/run_folder.h"
#include "shared/program.h"
#include "support/child_process.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using test_support::make_temporary_directory;
using test_support::remove_tree;

// The lambda captures the map by value, so the lookup still works after a temporary argument such
// as the one in lookup_in({}) is gone; the pointers it returns point into that copy. An absent
// name gives null while one set to "" gives an empty string, so the cases can tell the two apart.
platform::environment_lookup lookup_in(const std::map<std::string, std::string> &environment) {
  return [environment](const char *name) -> const char * {
    auto found = environment.find(name);
    return found == environment.end() ? nullptr : found->second.c_str();
  };
}

TEST(RunFolder, TheStateFolderFollowsTheBaseDirectoryRules) {
  const std::pair<std::map<std::string, std::string>, std::string> cases[] = {
      {{{"XDG_STATE_HOME", "/s"}, {"HOME", "/h"}}, "/s/brevantic-intro"},
      {{{"HOME", "/h"}}, "/h/.local/state/brevantic-intro"},
      {{{"XDG_STATE_HOME", ""}, {"HOME", "/h"}}, "/h/.local/state/brevantic-intro"},
      // A relative value is not valid, and is left aside.
      {{{"XDG_STATE_HOME", "state"}, {"HOME", "/h"}}, "/h/.local/state/brevantic-intro"},
  };
  for (const auto &[environment, expected] : cases)
    EXPECT_EQ(desktop::intro_state_folder(lookup_in(environment)), expected);
  // Without HOME, the account's home folder.
  std::string from_account = desktop::intro_state_folder(lookup_in({}));
  // The account's home differs between machines, so only the leading slash is checked: rfind from
  // position 0 can match nowhere but at the start.
  EXPECT_EQ(from_account.rfind('/', 0), 0u) << from_account;
}

TEST(RunFolder, MissingFoldersAreMadeForTheirOwnerAlone) {
  std::string directory = make_temporary_directory();
  // A mode other than 0700, so that the check below can tell a folder left alone from one made
  // private.
  chmod(directory.c_str(), 0755);
  std::string error;
  ASSERT_TRUE(desktop::make_private_folders(directory + "/a/b/c", error)) << error;
  for (const char *made : {"/a", "/a/b", "/a/b/c"}) {
    struct stat status;
    ASSERT_EQ(stat((directory + made).c_str(), &status), 0) << made;
    EXPECT_EQ(status.st_mode & 0777, 0700u) << made;
  }
  struct stat status;
  stat(directory.c_str(), &status);
  EXPECT_EQ(status.st_mode & 0777, 0755u) << "a folder that was there stays as it was";
  EXPECT_TRUE(desktop::make_private_folders(directory + "/a/b/c", error)) << "already there";

  // A plain file stands in the way, first as a parent of the folder asked for and then as that
  // folder itself.
  test_support::write_file(directory + "/file", "x");
  EXPECT_FALSE(desktop::make_private_folders(directory + "/file/d", error));
  EXPECT_NE(error.find(directory + "/file/d"), std::string::npos) << error;
  EXPECT_FALSE(desktop::make_private_folders(directory + "/file", error));
  EXPECT_EQ(error, directory + "/file is not a folder");
  remove_tree(directory);
}

TEST(RunFolder, PathsAndTheInstalledDataFolder) {
  char current[PATH_MAX];
  ASSERT_NE(getcwd(current, sizeof current), nullptr);
  EXPECT_EQ(desktop::absolute_path("stats.txt"), std::string(current) + "/stats.txt");
  EXPECT_EQ(desktop::absolute_path("/tmp/stats.txt"), "/tmp/stats.txt");
  // An empty path stays empty instead of becoming the current folder.
  EXPECT_EQ(desktop::absolute_path(""), "");
  // Found from the executable's own folder, its path made plain; none in a build folder.
  EXPECT_EQ(program::installed_data_folder("../share/brevantic-intro"), "");
  // This holds while the test's executable lies one folder below the build folder.
  EXPECT_EQ(program::installed_data_folder(".."), std::string(BREVANTIC_BINARY_DIR) + "/");
  EXPECT_EQ(program::installed_data_folder(), "");
}

// Where a run that starts in `start` goes, run in a child (it changes the current folder), as
// "current folder|music folders, comma-separated|complaints".
std::string run_folder_from(const std::string &start, bool state_folder_asked,
                            const std::map<std::string, std::string> &environment,
                            bool as_another_user) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0)
    return "no pipe";
  // The child gives up its group before its user, because it could no longer change groups once it
  // is not root. Its exit code tells which step failed: 3 for the change of user, 2 for entering
  // the start folder, 4 for writing the result.
  test_support::child_exit exit = test_support::run_forked(
      [&] {
        close(pipe_ends[0]);
        // Whoever owns everything can write anywhere: the folder is unwritable to anyone else.
        if (as_another_user && getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
          return 3;
        if (chdir(start.c_str()) != 0)
          return 2;
        std::string complaints;
        // Taken before enter_log_folder, which may change the current folder; music_folders needs
        // the place the run started in.
        const std::string started_in = desktop::current_folder();
        desktop::enter_log_folder(state_folder_asked, lookup_in(environment), complaints);
        std::vector<std::string> folders = desktop::music_folders(started_in, "/data");
        char current[PATH_MAX];
        std::string result = getcwd(current, sizeof current) ? current : "?";
        result += "|";
        for (const std::string &folder : folders)
          result += folder + ",";
        result += "|" + complaints;
        return write(pipe_ends[1], result.data(), result.size()) == ssize_t(result.size()) ? 0 : 4;
      },
      20);
  // The parent's own write end has to be closed first, or read would never report the end of the
  // data and the loop would wait forever.
  close(pipe_ends[1]);
  std::string result;
  char buffer[4096];
  for (ssize_t n; (n = read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
    result.append(buffer, std::size_t(n));
  close(pipe_ends[0]);
  // The failure is returned as text, so it shows up in the caller's comparison.
  if (exit.exit_code != 0)
    return "child failed: " + std::to_string(exit.exit_code) + exit.signal;
  return result;
}

TEST(RunFolder, TheRunStaysInAWritableFolderElseGoesToTheStateFolder) {
  std::string directory = make_temporary_directory();
  // The child may run as user 65534, who must be able to pass through this folder to reach those
  // inside.
  chmod(directory.c_str(), 0755);
  const std::string writable = directory + "/writable", unwritable = directory + "/unwritable",
                    state_home = directory + "/state", state = state_home + "/brevantic-intro";
  mkdir(writable.c_str(), 0777);
  // The umask cuts the mode given to mkdir, so the full one is set again here.
  chmod(writable.c_str(), 0777);
  // Without a write bit even its owner is kept out, which covers a test not run as root.
  mkdir(unwritable.c_str(), 0555);
  mkdir(state_home.c_str(), 0700);
  // Run as root, the test would own this 0700 folder and the child could make nothing in it, so it
  // is handed to the child's user.
  if (getuid() == 0) {
    ASSERT_EQ(chown(state_home.c_str(), 65534, 65534), 0);
  }
  const std::map<std::string, std::string> environment = {{"XDG_STATE_HOME", state_home}};

  struct run_case {
    const char *what;
    std::string start;
    bool state_folder_asked;
    std::map<std::string, std::string> environment;
    std::string expected;
  };
  // In the second case the run moves to the state folder, so the folder it left is listed for
  // music before /data; where the run stays put, only /data is listed. The last complaint names
  // the state home, the first folder that could not be made.
  const run_case cases[] = {
      {"a writable folder", writable, false, environment, writable + "|/data,|"},
      {"a folder it cannot write", unwritable, false, environment,
       state + "|" + unwritable + ",/data,|"},
      {"the state folder asked for", writable, true, environment,
       state + "|" + writable + ",/data,|"},
      {"a state folder that cannot be made",
       unwritable,
       false,
       {{"XDG_STATE_HOME", unwritable + "/state"}},
       unwritable + "|/data,|brevantic-intro: cannot use the state folder: cannot make " +
           unwritable + "/state: Permission denied\n"},
  };
  for (const run_case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(run_folder_from(c.start, c.state_folder_asked, c.environment, true), c.expected);
  }
  // The children's folders remain on disk after they exit, so the mode can be checked from here.
  struct stat status;
  ASSERT_EQ(stat(state.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700u);
  remove_tree(directory);
}

} // namespace
