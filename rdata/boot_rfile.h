// The R data file of a "BOT" run (.rdatb): one R object that dget reads,
// with the run's identification ("info"), its inputs ("inputs": settings,
// estimate flags, the series' titles, types and weights), a few
// diagnostics with the counts of replaced trials ("diagnostics") and the
// bootstrap statistics of the main estimates ("bootstrap": a data frame of
// one column a quantity and the rows "estimate", "lcl80", "ucl80",
// "lcl50", "ucl50", "iqr", "stderr").
//
// wrt_rfile_boot, which the run of dorek7 calls, opens RDATFILE and writes
// it with write_boot_rdata; the tests call write_boot_rdata on a stream of
// their own with a fixed clock.
#ifndef DOREK_RDATA_BOOT_RFILE_H_
#define DOREK_RDATA_BOOT_RFILE_H_

#include <array>

#include "base/console.h"
#include "base/output_file.h"
#include "fitting/control/fit_state.h"
#include "rdata/rfile_inputs.h"
#include "shared_output/kelvo.h"

namespace dorek {

// Rows of the bootstrap table that the .rdatb shows (quantity k of
// table(k, s)); the q of series i is row kBootRowQ + i.
inline constexpr int kBootRowMSY = 1;
inline constexpr int kBootRowBmsy = 2;
inline constexpr int kBootRowFmsy = 3;
inline constexpr int kBootRowBnextBmsy = 4;  // B/Bmsy at the start of year NYR+1
inline constexpr int kBootRowFlastFmsy = 5;  // F/Fmsy of year NYR
inline constexpr int kBootRowExponent = 7;   // the exponent n, shown as "gamma"
inline constexpr int kBootRowPhi = 8;        // Bmsy/K
inline constexpr int kBootRowB1K = 9;
inline constexpr int kBootRowK = 10;
inline constexpr int kBootRowYnextEquil = 11;  // equilibrium yield of year NYR+1
inline constexpr int kBootRowYnextFmsy = 12;   // yield of year NYR+1 at Fmsy
inline constexpr int kBootRowQ = 20;

// Statistics (columns of the table) in the order of the frame's rows: the
// point estimate, the 80 % limits, the limits at the user percentile IPCTL
// (the 50 % limits by default, whatever the row names say otherwise), the
// inter-quartile range and the standard deviation over the trials.
inline constexpr std::array<int, 7> kBootRFileStats = {1, 4, 5, 6, 7, 8, 10};

// The .rdatb of a "BOT" run, only when DO_RFILE is set, to `out` opened
// on RDATFILE and finished (it replaces an existing file when the run puts
// its outputs in place): inputs, the replaced-trial counters and the
// bootstrap statistics of table. A file that cannot be written stops the
// run with a message naming it.
void wrt_rfile_boot(const RFileRun& run, OutputFile& out, Console& console, float version,
                    const ElapsedTime& elapsed, int err, const BootTable& table);

// Writes the whole .rdatb tree, from wrt_r_open (on run.files.RDATFILE) to
// wrt_r_close, into st, as wrt_rfile_boot takes it.
void write_boot_rdata(KelvoState& st, const RFileRun& run, float version,
                      const ElapsedTime& elapsed, int err, const BootTable& table);

}  // namespace dorek

#endif  // DOREK_RDATA_BOOT_RFILE_H_
