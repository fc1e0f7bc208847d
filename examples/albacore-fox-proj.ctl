DOREKP-V4
"South Atlantic albacore, Fox model: 15 years at 60 % of the 1989 F, MSY varying by 10 %"
"albacore-fox-bot.bio"               .bio file of the bootstrap (quoted; a path with "/" must be)
0.1            CV of MSY: each projected year draws its own MSY around the trial's
BC 1           confidence intervals: BC bias-corrected or PC plain percentiles; smoothing 1 on, 0 off
0              starting data years left out of the plots
0 1 1          start vistel at the end, write the .prb file, write the .rdat file (1 on, 0 off)
2718281        random-number seed (it drives the yearly MSY)
# Projection years, one line a year from 1990, the year after the last data
# year: a value and its type (YABS, YREL, MSY, FREL or FMSY; see
# albacore-logistic-proj.ctl). "x count value type" repeats a year.
# An F scenario: each trial fished at 60 % of its own F of 1989 (FREL).
x 15 0.6 FREL
%
Projects the bootstrap trials of albacore-fox-bot.d7inp. Run dorek7 on that
input first (it writes albacore-fox-bot.bio beside it), then
    dorekp albacore-fox-proj.ctl
