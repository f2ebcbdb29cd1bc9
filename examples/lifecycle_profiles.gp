# Age profiles of the life-cycle example. Called by plot_age_profiles.m as
#   gnuplot -e "csv='profiles.csv'; png='profiles.png'" lifecycle_profiles.gp
# Columns of the CSV: 1 period, 2 age, 3 alive, 4-8 shares by status (working, newly non-working,
# non-working, early retired, retired), 9 assets, 10 consumption, 11 income, 12 housing,
# 13 transfer receipt, 14 owners, 15 shock state.
set datafile separator ','
set terminal pngcairo size 1200,800 font 'sans,10'
set output png
set multiplot layout 2,2 title 'Life-cycle example: a simulated cohort'
set key top right font ',9'
set grid
set autoscale xfix
set xlabel 'age'

set title 'Alive and status (shares of the living)'
set yrange [0:1.05]
set key left center
plot csv using 2:3 skip 1 with lines lw 2 lc rgb 'black' title 'alive (of the cohort)', \
     '' using 2:4 skip 1 with lines lw 2 title 'working', \
     '' using 2:($5+$6) skip 1 with lines lw 2 title 'out of work', \
     '' using 2:7 skip 1 with lines lw 2 title 'early retired', \
     '' using 2:8 skip 1 with lines lw 2 title 'retired'

set title 'Assets and housing (means, thousands)'
set yrange [0:*]
set key top right
plot csv using 2:($9/1000) skip 1 with lines lw 2 title 'financial assets', \
     '' using 2:($12/1000) skip 1 with lines lw 2 title 'housing value'

set title 'Income and consumption (means, thousands)'
plot csv using 2:($11/1000) skip 1 with lines lw 2 title 'net income', \
     '' using 2:($10/1000) skip 1 with lines lw 2 title 'consumption'

set title 'Transfer receipt and home ownership (shares of the living)'
set yrange [0:1.05]
plot csv using 2:13 skip 1 with lines lw 2 title 'receives the transfer', \
     '' using 2:14 skip 1 with lines lw 2 title 'owns a home', \
     '' using 2:15 skip 1 with lines lw 2 title 'in poor health (shock state 1)'
unset multiplot
