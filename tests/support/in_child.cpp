#include "support/in_child.h"

#include "support/child_process.h"
#include "support/files.h"

#include <utility>

child_result run_in_child(const test_support::test_host_settings &settings,
                          const std::vector<platform::resource> &resources,
                          const std::function<std::string(test_support::test_host &host)> &body) {
  child_result result;
  std::string records = test_support::make_temporary_directory();
  if (records.empty()) {
    result.report = "no folder for the child's report";
    return result;
  }
  std::string report_path = records + "/report.txt";
  test_support::child_exit exit = test_support::run_forked(
      [&] {
        static std::vector<platform::resource> table = resources;
        if (table.empty())
          table.assign(platform::embedded_resources,
                       platform::embedded_resources + platform::embedded_resource_count);
        platform::set_resources(table.data(), table.size());
        static test_support::test_host host(settings);
        platform::set_current_host(&host);
        test_support::write_file(report_path, body(host));
        return 0;
      },
      60);
  result.exit_code = exit.exit_code;
  result.signal = std::move(exit.signal);
  result.report = test_support::read_file(report_path);
  test_support::remove_tree(records);
  return result;
}
