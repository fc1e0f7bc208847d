# Stock status from a bootstrap and its projection, with base R only.
#
#   Rscript examples/stock-status.R BOOTSTRAP.rdatb PROJECTION.rdat PROJECTION.prb [PLOT]
#
# BOOTSTRAP.rdatb  the R file of a dorek7 bootstrap (verbosity with 100)
# PROJECTION.rdat  the R file of a dorekp projection of that bootstrap
# PROJECTION.prb   the projected trajectories of the same projection
# PLOT             the picture to draw, a .pdf (the default, stock-status.pdf)
#                  or a .png file
#
# Prints the bootstrap's estimates of MSY, Bmsy, Fmsy, B/Bmsy and F/Fmsy
# with their bias-corrected 80 % limits, then for each projected year the
# share of trials whose biomass at the start of the year is above the
# trial's Bmsy and whose F during the year is below the trial's Fmsy,
# counted from the .prb file (and how many trials met a catch their stock
# could not give). Draws B/Bmsy and F/Fmsy by year, data years and
# projected years: the point estimate (trial 1, the fit to the data as
# read) and the projection's 80 % band.
#
# Run, in the folder of the examples' outputs:
#   Rscript stock-status.R albacore-logistic-bot.rdatb albacore-logistic-proj.rdat \
#     albacore-logistic-proj.prb

args <- commandArgs(trailingOnly = TRUE)
if (length(args) < 3 || length(args) > 4) {
  stop("usage: Rscript stock-status.R BOOTSTRAP.rdatb PROJECTION.rdat PROJECTION.prb [PLOT]")
}
boot <- dget(args[1])
proj <- dget(args[2])
prb.file <- args[3]
plot.file <- if (length(args) == 4) args[4] else "stock-status.pdf"

# --- The bootstrap's estimates ---------------------------------------------
# Rows of the bootstrap table: the estimate (the fit to the data as read),
# the bias-corrected 80 % limits, the limits at the run's second percentile
# (named lcl50 and ucl50 whatever that percentile is), the interquartile
# range and the standard error.
b <- boot$bootstrap
cat(boot$inputs$char[1], "\n", sep = "")
cat(sprintf("%-12s %12s %12s %12s\n", "quantity", "estimate", "lower 80%", "upper 80%"))
show <- c(MSY = "MSY", Bmsy = "Bmsy", Fmsy = "Fmsy", "B/Bmsy next" = "Bnext.Bmsy",
          "F/Fmsy last" = "Flast.Fmsy")
for (label in names(show)) {
  column <- b[[show[[label]]]]
  cat(sprintf("%-12s %12.4g %12.4g %12.4g\n", label, column[1], column[2], column[3]))
}

# --- The projected trajectories (.prb) --------------------------------------
# Four header lines: title; trials and model shape; the first projection
# year; the year after the last projection year. Then two records a trial:
#   Bmsy, B at the start of each projection year and of the year after
#   Fmsy, F during each projection year
header <- readLines(prb.file, n = 4)
trials <- scan(text = header[2], what = "", quiet = TRUE)
ntrial <- as.integer(trials[1])
first.year <- as.integer(header[3])
end.year <- as.integer(header[4])
nproj <- end.year - first.year
values <- scan(prb.file, skip = 4, quiet = TRUE)
per.trial <- (nproj + 2) + (nproj + 1)
if (length(values) != ntrial * per.trial) {
  stop(sprintf("%s: %d values, expected %d trials of %d", prb.file, length(values), ntrial,
               per.trial))
}
records <- matrix(values, nrow = ntrial, byrow = TRUE)
bmsy <- records[, 1]
biomass <- records[, 2:(nproj + 1), drop = FALSE]  # start of each projection year
fmsy <- records[, nproj + 3]
fmort <- records[, (nproj + 4):per.trial, drop = FALSE]
above.bmsy <- colMeans(biomass > bmsy)
below.fmsy <- colMeans(fmort < fmsy)
years <- first.year:(end.year - 1)

# A yield that a trial's stock cannot give stops its F at the cap of
# 8 Fmsy, without a message; the yield tables still show the yield asked.
# The .prb file holds nine significant digits, so F and Fmsy are each
# rounded by up to 5e-9 of their value and F/Fmsy at the cap reads up to
# about 1e-8 below 8: an F within 1e-6 of the cap is at it.
capped <- sum(rowSums(fmort >= 8 * fmsy * (1 - 1e-6)) > 0)
cat(sprintf("\nTrials whose F stopped at the cap of 8 Fmsy in some year: %d\n", capped))

cat(sprintf("\nShare of the %d trials, by projected year\n", ntrial))
cat(sprintf("%4s %12s %12s\n", "year", "B > Bmsy", "F < Fmsy"))
for (j in seq_along(years)) {
  cat(sprintf("%4d %12.4f %12.4f\n", years[j], above.bmsy[j], below.fmsy[j]))
}

# --- The picture --------------------------------------------------------------
ts <- proj$t.series
if (grepl("\\.png$", plot.file, ignore.case = TRUE)) {
  png(plot.file, width = 800, height = 900)
} else {
  pdf(plot.file, width = 7, height = 8)
}
par(mfrow = c(2, 1), mar = c(4, 4.5, 2.5, 1))
draw <- function(y, lower, upper, label) {
  ok <- !is.na(y)
  plot(ts$year[ok], y[ok], type = "n", ylim = c(0, max(upper[ok], 1.2, na.rm = TRUE)),
       xlab = "Year", ylab = label, las = 1)
  polygon(c(ts$year[ok], rev(ts$year[ok])), c(lower[ok], rev(upper[ok])),
          col = "grey85", border = NA)
  lines(ts$year[ok], y[ok], lwd = 2)
  abline(h = 1, lty = 2)
  abline(v = proj$info$proj.first.yr - 0.5, lty = 3)
}
draw(ts$brel, ts$brel.lc80, ts$brel.uc80, "B/Bmsy")
title(proj$info$title, cex.main = 0.9)
draw(ts$Frel, ts$Frel.lc80, ts$Frel.uc80, "F/Fmsy")
invisible(dev.off())
cat(sprintf("\nPlot: %s\n", plot.file))
