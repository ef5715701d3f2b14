// The run log "kavrin.log": what an orderly run used and measured.
#pragma once

// Writes "kavrin.log" into the current directory, replacing an earlier one. When the file cannot
// be created nothing is written and nothing is reported.
void write_run_log();
