# The fuzzers, each NAME_fuzz.cc in this folder, by NAME: built by the
# fuzzers' own build (CMakeLists.txt here) and run under CTest from
# bench/CMakeLists.txt.
set(VORNIX_FUZZERS
    colour
    cp437
    dropfile
    input
    keys
    list
    tables
    telnet
    xymodem
    zmodem
)
