// Settings lines 2 to 9 of the input file.
#include <string>
#include <string_view>

#include "base/text.h"
#include "fitting/control/input_reader.h"
#include "fitting/control/model_form.h"
#include "numerics/fortran_format.h"
#include "numerics/free_format.h"

namespace dorek {

namespace {

// Any outcome other than kSuccess counts as failure, so a line that reads cleanly but ends before
// every item is filled fails here too; read_run_type's first read tests kError alone so that a FIT
// line may leave out its verbosity.
bool failed(const ReadResult& r) { return r.outcome != ReadOutcome::kSuccess; }

// Reads the run title into TITLE, capped at kTitleLength, and gathers up to three notes into
// title_note: a cut title, words left after the title, and curly quotes. Nothing is written here;
// read_run_type writes the notes once the verbosity is known.
void read_title(InputReader& r) {
  r.next_line();
  // No check at all: an unquoted title keeps its first word, with a note
  // once the run's notes begin.
  const ReadResult read = read_free_format(r.line, {text_item(r.fit.TITLE, kTitleLength)});
  r.title_note = title_cut_note(r.whole_line, r.fit.ILINE, "run title", kTitleLength);
  // Each later note is joined with a newline only when title_note already holds text, so the
  // joined notes never open with a blank line.
  if (const std::string rest =
          title_rest_note(r.line, read, r.fit.ILINE, "title read", r.fit.TITLE);
      !rest.empty())
    r.title_note += (r.title_note.empty() ? "" : "\n") + rest;
  if (const std::string curly = curly_quote_note(r.line, r.fit.ILINE, "run title"); !curly.empty())
    r.title_note += (r.title_note.empty() ? "" : "\n") + curly;
}

// After a bootstrap line whose percentile cannot be read as a whole
// number: a warning when it is written as a number all the same (0.9 or
// 90.0 for 90 %, 8e1, 90%), which the run replaces by 50. A word or a lone
// sign after the trials ("- trials") is no percentile and is passed over,
// as words after the values are on every line.
void warn_of_percentile_not_whole(const InputReader& r) {
  // The first three items (run type, verbosity, trials) are read as text into one scratch string,
  // so the fourth is taken exactly as written rather than as a number.
  std::string skip, written;
  read_free_format(r.line,
                   {text_item(skip, kInputLineLength), text_item(skip, kInputLineLength),
                    text_item(skip, kInputLineLength), text_item(written, kInputLineLength)});
  std::string_view number = written;
  // A trailing percent sign is dropped before the number test, so "90%" is judged as 90 and draws
  // the warning.
  if (number.ends_with('%')) number.remove_suffix(1);
  double value = 0;
  // An empty remainder (no fourth item, or a lone "%") or text that does not read as a real is no
  // percentile at all, and the function returns without a word.
  if (number.empty() ||
      read_free_format(number, {real_item(value)}).outcome != ReadOutcome::kSuccess)
    return;
  r.console.write_line(
      fortran_format("('WARNING: Line',1x,i0,1x,'gives the user percentile as \"',a,'\", which "
                     "does not read as a whole number; it is set to 50. The percentile is a whole "
                     "per cent from 30 to 95.')",
                     r.fit.ILINE, written));
}

// RUNTYPE VERBOSE [NBOOT [IPCTL]], with the verbosity decoded into the
// level, the R, table and summary flags and the overwrite question. A
// "FIT" run reads neither count: NBOOT stays 0 and IPCTL 50.
void read_run_type(InputReader& r) {
  // Decodes the run-type line. The first read takes only the run type and the verbosity; a BOT
  // line's counts are read again further down with their own checks.
  FitState& fit = r.fit;
  r.next_line();
  std::string runtype;
  int verbose = 0;
  const ReadResult read = read_free_format(r.line, {text_item(runtype, 3), int_item(verbose)});
  // Only kError is fatal: a FIT line without verbosity reads short, keeps verbose at 0 and gets
  // the note below instead.
  if (read.outcome == ReadOutcome::kError)
    fatal_stop(r.console, fortran_format("('FATAL input error: DOREK input file, line ',i0/"
                                         "'Expecting pgm mode, verbosity.')",
                                         fit.ILINE));
  // VERBOSE_USER keeps the value as written, sign and all, before it is split into flags and
  // level.
  fit.VERBOSE_USER = verbose;
  // Upcased so that "fit" and "Bot" are accepted too.
  upcase(runtype);
  if (runtype == "FIT") {
    fit.RUNTYPE = RunType::kFit;
  } else if (runtype == "BOT") {
    fit.RUNTYPE = RunType::kBot;
  } else {
    fatal_stop(
        r.console,
        fortran_format(
            R"F((" FATAL: '",A3,"' is bad value for program runtype (line ",i0," of ",a,")."/)F"
            R"F(" Value should be 'FIT' or 'BOT'."))F",
            fixed_length(runtype, 3), fit.ILINE, r.files.INFILE));
  }

  // The reader refuses -2147483648, so the magnitude is always an int.
  if (verbose <= 0) fit.PROMPTFLAG = false;
  if (verbose < 0) verbose = -verbose;
  // The verbosity is decoded digit by digit: 111 sets DO_RFILE and leaves 11, which sets the table
  // and summary flags and leaves level 1; -213 turns off the prompt, sets the R flag, then the
  // table and summary flags, and ends at level 3. Any hundreds or tens digit above 1 still only
  // sets the same flags.
  if (verbose >= 100) {
    fit.DO_RFILE = true;
    verbose %= 100;
  }
  if (verbose >= 10) {
    fit.DO_SFILE = true;
    fit.DO_SUMFILE = true;
    verbose %= 10;
  }
  // After the two remainders VERBOSE is always 0 to 9.
  fit.VERBOSE = verbose;

  if (fit.VERBOSE > 1)
    r.console.write_line(fortran_format("(\"NOTE: Reading input file\",1x,a/\"TITLE: \",a/)",
                                        r.files.INFILE, fit.TITLE));
  // The title notes are written at every level, after the title echo that only levels above 1
  // give.
  if (!r.title_note.empty()) r.console.write_line(r.title_note);
  // A "FIT" line may leave its verbosity out (a "BOT" line needs it for
  // the trials after it): the run is then at level 0, which is easily
  // taken for a run that writes everything.
  if (fit.RUNTYPE == RunType::kFit && read.values < 2)
    r.console.write_line(fortran_format(
        "('NOTE:  Line',1x,i0,1x,'gives no verbosity after FIT, so the run is at level 0: it "
        "writes the .fit report alone, with no R file, no table and no summary line (FIT 111 "
        "writes them all).')",
        fit.ILINE));

  if (fit.RUNTYPE == RunType::kBot) {
    // The line is read again from its start, the run type now as a 120-character text item and the
    // verbosity read past, so NBOOT is the third value; a BOT line with fewer than three values
    // stops the run here.
    std::string scratch;
    int verbose_again = 0;  // read past, the decoded level stays
    if (failed(read_free_format(
            r.line, {text_item(scratch, 120), int_item(verbose_again), int_item(fit.NBOOT)})))
      fatal_stop(r.console, fortran_format("('FATAL input error: DOREK input file, line',1x,i0/"
                                           "'Expecting pgm mode, verbosity, N bootstraps.')",
                                           fit.ILINE));
    // NBOOT is clamped to 3..3000 at every level, and only the warning needs a level above 0: 5000
    // becomes 3000, and 0 or a negative count becomes 3.
    if (fit.NBOOT > 3000) {
      if (fit.VERBOSE > 0)
        r.console.write_line(
            fortran_format("(\"WARNING: Too many bootstrap trials on line\",1x,"
                           "i0,1x,\"of input file. Set to\",1x,i0)",
                           fit.ILINE, 3000));
      fit.NBOOT = 3000;
    } else if (fit.NBOOT < 3) {
      if (fit.VERBOSE > 0)
        r.console.write_line(
            fortran_format("(\"WARNING: Too few  bootstrap trials on line\",1x,"
                           "i0,1x,\"of input file. Set to 3.\")",
                           fit.ILINE));
      fit.NBOOT = 3;
    }
    int skip = 0;
    // A fourth read takes IPCTL; skip absorbs both the verbosity and the trial count so that NBOOT
    // keeps its clamped value.
    if (read_free_format(
            r.line, {text_item(scratch, 120), int_item(skip), int_item(skip), int_item(fit.IPCTL)})
            .outcome == ReadOutcome::kSuccess) {
      if (fit.IPCTL < 30 || fit.IPCTL > 95) {
        // The out-of-range message is written at every level, unlike the trial-count warnings
        // above.
        r.console.write_line(
            fortran_format("(\"ERROR: User percentile (30 <= ipctl <= 95) on "
                           "line\",1x,i0,1x,\"out of range. Set to 50.\")",
                           fit.ILINE));
        fit.IPCTL = 50;
      }
    } else {
      // A missing percentile or one that is not a whole number falls back to 50; the helper warns
      // only when the text was a number all the same.
      fit.IPCTL = 50;
      warn_of_percentile_not_whole(r);
    }
  }
  if (fit.VERBOSE > 0 && fit.RUNTYPE == RunType::kBot) {
    r.console.write_line(
        fortran_format("(\"NOTE: Bootstrap mode entered -- trials: \",I4)", fit.NBOOT));
    if (fit.IPCTL != 50)
      r.console.write_line(fortran_format(
          "(\"NOTE: User percentile for boostrap intervals:\",I3,\"%\")", fit.IPCTL));
  }
  // The suffix follows the run type: for a base "run", a BOT run gets run.rdatb and a FIT run
  // run.rdat.
  r.files.RDATFILE = r.files.FILEBASE + (fit.RUNTYPE == RunType::kBot ? ".rdatb" : ".rdat");
}

// MODELTYPE CONDTYPE OBJFNTYPE, in any case.
void read_model_line(InputReader& r) {
  // Decodes the model line. It depends on RUNTYPE and VERBOSE from the run-type line, and sets
  // MODELTYPE, which the sizes and restart lines then rely on.
  FitState& fit = r.fit;
  r.next_line();
  // The whole line is upcased once, so all three keywords match in any case.
  upcase(r.line);
  std::string modeltype;
  if (failed(read_free_format(r.line, {text_item(modeltype, 8)})))
    fatal_stop(r.console, fortran_format("('FATAL input error: model type - input file, line',1x,"
                                         "i0,', 1st value (char*8).')",
                                         fit.ILINE));
  // The grid cannot be bootstrapped; this test runs before MODELTYPE is set, on the raw keyword.
  if (modeltype == "GENGRID" && fit.RUNTYPE == RunType::kBot)
    fatal_stop(r.console, "\n\nFATAL: Bootstrapping not allowed with GENGRID fitting.");
  // The position fields are cleared for every model; only the Fox branch below gives them values.
  fit.POSMIN = 0;
  fit.POSMAX = 0;
  fit.POSSTEP = 0;
  fit.MINMAXFACTOR = 0;
  if (modeltype == "LOGISTIC") {
    fit.MODELTYPE = ModelType::kLogistic;
  } else if (modeltype == "FOX") {
    fit.MODELTYPE = ModelType::kFox;
  } else if (modeltype == "GENFIT") {
    fit.MODELTYPE = ModelType::kGenfit;
  } else if (modeltype == "GENGRID") {
    fit.MODELTYPE = ModelType::kGengrid;
  } else {
    fatal_stop(r.console,
               fortran_format("(\"FATAL: Bad model shape on line\",1x,i0,1x,\"of input file.\"/"
                              "t8,\"Value read:\",1x,a,1x,\". Acceptable values: LOGISTIC, FOX, "
                              "GENFIT, GENGRID.\")",
                              fit.ILINE, modeltype));
  }
  std::string scratch, condtype, objfntype;
  // The line is read again from the start, with the model keyword taken as scratch text, so the
  // conditioning and objective keywords are the second and third values.
  if (failed(read_free_format(
          r.line, {text_item(scratch, 120), text_item(condtype, 3), text_item(objfntype, 3)})))
    fatal_stop(r.console,
               fortran_format("(\"FATAL: Input error on line\",1x,i0,1x,\"of input file.\"/t8,"
                              "\"Expected: Model shape, conditioning type, objective function "
                              "(3 character vars).\")",
                              fit.ILINE));
  // MODELSHAPE is derived before MODCONTYPE, which needs it together with CONDTYPE.
  fit.MODELSHAPE = shape_of(fit.MODELTYPE);
  if (fit.MODELTYPE == ModelType::kFox) {
    // The Fox model's Bmsy/K is fixed at 1/e, written as the position 37.
    fit.POSMIN = 37;
    fit.POSMAX = 37;
    fit.MINMAXFACTOR = 8.0;
  }
  if (condtype == "YLD") {
    fit.CONDTYPE = CondType::kYield;
  } else if (condtype == "EFT") {
    fit.CONDTYPE = CondType::kEffort;
  } else {
    fatal_stop(r.console, fortran_format("(\"FATAL: Bad conditioning type, 2nd value on line\",1x,"
                                         "i0,1x,\"of input file.\"/t8,\"Use 'YLD' or 'EFT' to "
                                         "condition on yield or effort, respectively.\")",
                                         fit.ILINE));
  }
  // Combined only once both the shape and the conditioning are known.
  fit.MODCONTYPE = model_and_conditioning(fit.MODELSHAPE, fit.CONDTYPE);
  if (objfntype == "MLE") {
    fit.OBJFNTYPE = ObjFnType::kMLE;
  } else if (objfntype == "MAP") {
    fit.OBJFNTYPE = ObjFnType::kMAP;
  } else if (objfntype == "SSE") {
    fit.OBJFNTYPE = ObjFnType::kSSE;
  } else if (objfntype == "LAV") {
    fit.OBJFNTYPE = ObjFnType::kLAV;
  } else {
    fatal_stop(r.console,
               fortran_format("(\"FATAL: Bad objective function type, 3rd value on line\",1x,i0,"
                              "1x,\"of input file.\"/t8,\"Acceptable values: 'SSE', 'LAV', "
                              "'MLE', and 'MAP'.\"/t8,\"Value read from file is '\",a,\"'.\"/)",
                              fit.ILINE, objfntype));
  }
  if (fit.VERBOSE > 0) {
    if (fit.MODELTYPE == ModelType::kGengrid)
      r.console.write_line("NOTE: Grid-search mode entered for generalized model.");
    // The GENFIT note is left out in a BOT run.
    if (fit.MODELTYPE == ModelType::kGenfit && fit.RUNTYPE != RunType::kBot)
      r.console.write_line("NOTE: Fitting generalized model by direct search.");
    if (fit.MODELTYPE == ModelType::kFox)
      r.console.write_line("NOTE: Fitting Fox exponential-yield model.");
  }
}

void read_sizes(InputReader& r) {
  FitState& fit = r.fit;
  r.next_line();
  // Keeps this line's number so that later checks can point back to the sizes line.
  r.sizes_line = fit.ILINE;
  if (failed(read_free_format(r.line, {int_item(fit.NYR), int_item(fit.NQ)})))
    fatal_stop(r.console, fortran_format("('FATAL input error: N years, N series: *.INP, line ',"
                                         "i0,' (two integers needed).')",
                                         fit.ILINE));
  if (fit.NYR > kMaxYears || fit.NYR < kMinYears)
    fatal_stop(r.console, fortran_format("(\"FATAL input error: number of years in input file:\","
                                         "1x,i0/\" Range allowed: 5 to\",1x,i0,\".\")",
                                         fit.NYR, kMaxYears));
  if (fit.NQ > kMaxSeries || fit.NQ < 1)
    fatal_stop(r.console, fortran_format("(\"FATAL: The number\",1x,i0,1x,\"is invalid for number "
                                         "of data series.\"/\" Number must be between 1 and\",1x,"
                                         "i0,\".\")",
                                         fit.NQ, kMaxSeries));
  // Each series adds one q to B1/K, MSY and Fmsy; GENFIT also estimates the exponent, while a
  // grid's position is not estimated. NQ 2 gives 5 parameters, or 6 for GENFIT. This needs
  // MODELTYPE, so the model line must be read first.
  fit.NPARM = fit.MODELTYPE == ModelType::kGenfit ? fit.NQ + 4 : fit.NQ + 3;
}

void read_search(InputReader& r) {
  FitState& fit = r.fit;
  r.next_line();
  if (failed(read_free_format(r.line, {int_item(fit.ISEARCH), int_item(fit.NSEARCH)})))
    fatal_stop(r.console, fortran_format("('FATAL input error: MC search parameters, line',1x,i0,"
                                         "' (two integers required).')",
                                         fit.ILINE));
  // Without searches there are no trials: everything after the reading
  // sees 0; the report's control block and the settings dump show the
  // count as read.
  fit.NSEARCH_INPUT = fit.NSEARCH;
  // A first value of 0 or below zeroes the search count: "0 20" leaves NSEARCH 0 and NSEARCH_INPUT
  // 20.
  if (fit.ISEARCH < 1) fit.NSEARCH = 0;
}

// EPS1 in (1e-12, 0.002], EPS2 in (1e-12, 0.003] and above EPS1, EPS3 in
// (5e-7, 0.01]; a value outside is reset at any level, with its warning
// above level 0.
void read_tolerances(InputReader& r) {
  FitState& fit = r.fit;
  r.next_line();
  if (failed(read_free_format(r.line,
                              {real_item(fit.EPS1), real_item(fit.EPS2), real_item(fit.EPS3)})))
    fatal_stop(r.console, fortran_format("('FATAL input error: Convergence criteria, line',1x,i0,"
                                         "' (three real numbers required).')",
                                         fit.ILINE));
  const bool warn = fit.VERBOSE > 0;
  // Each test is inclusive at its upper end and exclusive at its lower: 0.002 is kept, 0.005
  // becomes 1e-8, and 1e-12 itself is reset.
  if (fit.EPS1 <= 1e-12 || fit.EPS1 > 0.002) {
    fit.EPS1 = 1e-8;
    if (warn)
      r.console.write_line(
          fortran_format("(\"WARNING: Value of convergence criterion #1 is out of "
                         "range on line\",1x,i0/t10,\"of input file. Reset to "
                         "default value of 1.0e-8.\")",
                         fit.ILINE));
  }
  if (fit.EPS2 <= 1e-12 || fit.EPS2 > 0.003) {
    fit.EPS2 = 3e-8;
    if (warn)
      r.console.write_line(
          fortran_format("(\"WARNING: Value of convergence criterion #2 is out of "
                         "range on line\",1x,i0/t10,\"of input file. Reset to "
                         "default value of 3.0e-8.\")",
                         fit.ILINE));
  } else if (fit.EPS2 <= fit.EPS1) {
    fit.EPS2 = 3.0 * fit.EPS1;
    if (warn)
      r.console.write_line(
          fortran_format("(\"WARNING: Value of convergence criterion #2 on line\","
                         "1x,i0,1x,\"must be greater\"/t10,\"than convergence "
                         "criterion #1. Reset to\",1x,es9.3,\".\")",
                         fit.ILINE, fit.EPS2));
  }
  if (fit.EPS3 <= 5e-7 || fit.EPS3 > 0.01) {
    fit.EPS3 = 1e-4;
    if (warn)
      r.console.write_line(
          fortran_format("(\"WARNING: Value of convergence criterion #3 is out of "
                         "range on line\",1x,i0/t10,\"of input file. Reset to "
                         "default value of 1.0e-4.\")",
                         fit.ILINE));
  }
}

// MAXF NRNEED0 [NSTEP]: NSTEP only for the generalized and Fox models,
// clamped to 2..100 steps a year; NRNEED0 at least max(5, NPARM).
void read_restarts(InputReader& r) {
  FitState& fit = r.fit;
  r.next_line();
  // Only the logistic line has two values; Fox, GENFIT and GENGRID lines also carry NSTEP.
  if (fit.MODELTYPE == ModelType::kLogistic) {
    if (failed(read_free_format(r.line, {real_item(fit.MAXF), int_item(fit.NRNEED0)})))
      fatal_stop(r.console, fortran_format("('FATAL input error: Maximum F, N restarts, on line',"
                                           "1x,i0,' (real number and integer required).')",
                                           fit.ILINE));
  } else {
    if (failed(read_free_format(r.line,
                                {real_item(fit.MAXF), int_item(fit.NRNEED0), int_item(fit.NSTEP)})))
      fatal_stop(r.console,
                 fortran_format("('FATAL input error: Maximum F, N restarts, N steps, on line',1x,"
                                "i0,' (real number and two integers required).')",
                                fit.ILINE));
    // The NSTEP notes are written at every level: 1 becomes 2, and 150 becomes 100.
    if (fit.NSTEP < 2) {
      fit.NSTEP = 2;
      r.console.write_line(
          fortran_format("(1x,\"NOTE: Input file, line\",1x,i0,\": too few "
                         "integration steps specified. Reset to\",1x,i0,\".\")",
                         fit.ILINE, 2));
    } else if (fit.NSTEP > 100) {
      fit.NSTEP = 100;
      r.console.write_line(
          fortran_format("(1x,\"NOTE: Input file, line\",1x,i0,\": too many "
                         "integration steps. Reset to\",1x,i0,\".\")",
                         fit.ILINE, 100));
    }
  }
  // Keeps this line's number so that later messages about MAXF can name it.
  r.maxf_line = fit.ILINE;
  // Under yield conditioning MAXF caps the F that takes each year's catch:
  // at 0 or below no catch can be taken, and the F iteration never ends.
  if (fit.CONDTYPE == CondType::kYield && !(fit.MAXF > 0))
    fatal_stop(r.console,
               fortran_format("('FATAL input error: Maximum F on line',1x,i0,1x,'must be "
                              "above 0 when conditioning on yield; value read:',1x,a,'.')",
                              fit.ILINE, free_format_real(fit.MAXF)));
  // Every fit needs NRNEED0 agreeing runs of the minimiser and may take up
  // to 1000 (NRNEED0 - 1) of them.
  if (fit.NRNEED0 > kMaxNRNEED0)
    fatal_stop(r.console,
               fortran_format("('FATAL input error: N restarts on line',1x,i0,1x,'is',1x,"
                              "i0,'; at most',1x,i0,1x,'restarts that must agree are "
                              "allowed.')",
                              fit.ILINE, fit.NRNEED0, kMaxNRNEED0));
  // The floor is max(5, NPARM): a logistic fit of one series (NPARM 4) needs at least 5 agreeing
  // runs, and a GENFIT of three series (NPARM 7) at least 7. The ceiling test above sees the value
  // as read.
  const int m = fit.NPARM > 5 ? fit.NPARM : 5;
  if (fit.NRNEED0 < m) {
    fit.NRNEED0 = m;
    if (fit.VERBOSE > 0)
      r.console.write_line(
          fortran_format("(\"WARNING: Required number of convergences too small "
                         "on line\",1x,i0,1x,\"of input file.\"/t10,\"Reset to "
                         "default of\",1x,i0,1x,\"for model with\",1x,i0,1x,"
                         "\"parameters.\"/)",
                         fit.ILINE, m, fit.NPARM));
  }
}

void read_seed(InputReader& r) {
  FitState& fit = r.fit;
  r.next_line();
  if (failed(read_free_format(r.line, {int_item(fit.USRSEED)})))
    fatal_stop(r.console, fortran_format("('FATAL input error: Random number seed, input file "
                                         "line',1x,i0,1x,'(integer needed).')",
                                         fit.ILINE));
  // Zero is replaced by a fixed seed with a note at every level; a negative seed is flipped
  // without a word, so -17 becomes 17.
  if (fit.USRSEED == 0) {
    fit.USRSEED = 9360214;
    r.console.write_line(
        fortran_format("(\"NOTE: Random seed can't be zero. Reset to\",1x,i0)", fit.USRSEED));
  } else if (fit.USRSEED < 0) {
    // The reader refuses -2147483648, so the magnitude is an int.
    fit.USRSEED = -fit.USRSEED;
  }
}

}  // namespace

// Each reader consumes one line in turn, and the order matters: the run type comes before the
// model line (the grid check) and before every level-gated warning; the model type comes before
// the sizes (NPARM); the sizes and model line come before the restarts (which values are read, the
// NRNEED0 floor, the MAXF check under yield conditioning).
void read_settings_lines(InputReader& r) {
  read_title(r);
  read_run_type(r);
  read_model_line(r);
  read_sizes(r);
  read_search(r);
  read_tolerances(r);
  read_restarts(r);
  read_seed(r);
}

}  // namespace dorek
