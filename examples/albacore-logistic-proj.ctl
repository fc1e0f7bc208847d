DOREKP-V4
"South Atlantic albacore, logistic model: 15 years at 40 % of the 1989 catch"
"albacore-logistic-bot.bio"          .bio file of the bootstrap (quoted; a path with "/" must be)
0.0            CV of MSY: 0 keeps MSY fixed from year to year
BC 0           confidence intervals: BC bias-corrected or PC plain percentiles; smoothing 1 on, 0 off
0              starting data years left out of the plots
0 1 1          start vistel at the end, write the .prb file, write the .rdat file (1 on, 0 off)
6140893        random-number seed
# Projection years, one line a year from 1990, the year after the last data
# year: a value and its type. "x count value type" repeats a year.
#   YABS  the yield itself (thousand tonnes)
#   YREL  the yield as a multiple of the total catch of 1989
#   MSY   the yield as a multiple of MSY
#   FREL  F as a multiple of each trial's F in 1989
#   FMSY  F as a multiple of Fmsy
# (MSY and FMSY take the MSY or Fmsy of trial 1, the fit to the data as
# read, for every trial; FREL takes each trial's own F.) A catch scenario:
# 40 % of the 1989 catch, about 10 thousand tonnes a year, a catch every
# trial can give (at 80 % many trials could not: their F stops at the cap of
# 8 Fmsy, and dorekp names this line after the projection).
x 15 0.4 YREL
%
Projects the bootstrap trials of albacore-logistic-bot.d7inp. Run dorek7 on
that input first (it writes albacore-logistic-bot.bio beside it), then
    dorekp albacore-logistic-proj.ctl
The .bio file name is looked up beside this file. Lines after the "%" line
are not read. Comment lines ("#") may stand only among the projection
years; after a value on lines 1 to 8 the rest of the line is not read.
