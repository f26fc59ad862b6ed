# Whole runs of strellix-headless against the terminal stand-in. Each case gets a fresh folder
# with a settings.ini and a terminal folder, runs the program there and checks its exit code,
# its output and the files it wrote.
#
# cmake -DPROGRAM=<strellix-headless> [-DEMULATOR=a|b|c] -DWORKDIR=<folder> -P this file

if(NOT PROGRAM OR NOT WORKDIR)
  message(FATAL_ERROR "PROGRAM and WORKDIR must be given")
endif()
set(emulator "")
if(EMULATOR)
  string(REPLACE "|" ";" emulator "${EMULATOR}")
endif()

# Failed checks are counted in a global property and reported together at the end.
set_property(GLOBAL PROPERTY headless_failures 0)
function(fail text)
  message(SEND_ERROR "[${case}] ${text}")
  get_property(n GLOBAL PROPERTY headless_failures)
  math(EXPR n "${n} + 1")
  set_property(GLOBAL PROPERTY headless_failures ${n})
endfunction()

# expect_equal(<actual> <expected> <what>)
function(expect_equal actual expected what)
  if(NOT "${actual}" STREQUAL "${expected}")
    fail("${what}: '${actual}', expected '${expected}'")
  endif()
endfunction()

# expect_match(<text> <regex> <what>)
function(expect_match text regex what)
  if(NOT text MATCHES "${regex}")
    fail("${what}: no match for '${regex}' in:\n${text}")
  endif()
endfunction()

# make_case(<name> <extra [GENERAL] lines> <terminal lines>): a folder <name> with
# strellix/settings.ini (TALVO=../terminal) and terminal/talvolink.ini.
function(make_case name general terminal)
  set(dir ${WORKDIR}/${name})
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir}/strellix ${dir}/terminal)
  file(WRITE ${dir}/terminal/talvolink.ini "[terminal]\n${terminal}")
  file(WRITE ${dir}/strellix/settings.ini "[GENERAL]
AppTitle=headless test
trans-threshold=100
calc-orders-stat=1
send-new-order=1
kill-orders=1
write-log=0
write-orders-to-log=0
write-transactions-to-log=0
write-to-error-log=1
send-trans-approach=1
kill-order-percent=30
stat-log-timeout=1
max-stat-log-timeout=1
trans-count-increment=0
trans-count-increment-interval=0
time-shift=0
${general}

[CLASSES]
shares=TQBR

[TQBR]
SECS=SBER|GAZP
ACCOUNT=L01-00000F00
CLIENT_CODE=C0001
MIN_QTY=1
MAX_QTY=10

[TQBR_SBER]
SCALE=2
MIN_BUY=250,00
MAX_BUY=260,00
MIN_SELL=270,00
MAX_SELL=280,00
STEP=0,01

[TQBR_GAZP]
SCALE=2
MIN_BUY=120,00
MAX_BUY=125,00
MIN_SELL=135,00
MAX_SELL=140,00
STEP=0,01
")
endfunction()

# run_case(<name> <args...>): runs the program in <name>/strellix; sets rc, out, err.
macro(run_case name)
  execute_process(
    COMMAND ${emulator} ${PROGRAM} ${ARGN}
    WORKING_DIRECTORY ${WORKDIR}/${name}/strellix
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
  message(STATUS "[${name}] exit ${rc}\n--- stdout\n${out}--- stderr\n${err}")
  # A sanitizer's report (asan, tsan builds) fails the case whatever the exit code.
  if(err MATCHES "Sanitizer|runtime error:")
    fail("a sanitizer reported a problem")
  endif()
endmacro()

macro(read_file variable name file)
  set(${variable} "")
  if(EXISTS ${WORKDIR}/${name}/strellix/${file})
    file(READ ${WORKDIR}/${name}/strellix/${file} ${variable})
  endif()
endmacro()

# --- A plain run of 2 seconds: every file the dialog writes, and exit code 0. ---
set(case plain)
make_case(plain "TALVO=../terminal
trans-per-second=100
first-trans-id=1000" "capacity = 0\nlatency-ms = 1\nreject-percent = 10\nfill-percent = 5\nfill-after-ms = 100\n")
run_case(plain --settings settings.ini --seconds 2)
expect_equal("${rc}" 0 "exit code")
expect_match("${out}" "Summary: [0-9.]+ s, time is up" "summary")
expect_match("${out}" "\n  sent: +[1-9][0-9]*\n" "sent count")
expect_match("${out}" "\n  received: +[1-9][0-9]*\n" "received count")
expect_match("${out}" "\n  placed: +[1-9][0-9]*\n" "placed count")
expect_match("${out}" "\n  errors: +[1-9][0-9]*\n" "error count (reject-percent 10)")
expect_match("${out}" "reply with an order: average [0-9]+:[0-9]+\\.[0-9]+" "placed times")
expect_match("${out}" "capacity found: +not searched" "no max mode")
expect_match("${out}" "\n +1 s  sent [0-9]+  received [0-9]+" "status line")

read_file(journal plain strellix.log)
expect_match("${journal}" "^\n[0-9/]+ [0-9:.]+ Strellix is started\\.\n" "journal start")
expect_match("${journal}" "START is pressed\\. MAX is OFF\\. ORDERS QUEUE HAS REACHED THE LIMIT = NO\\. TRANS NUMBER PER SECOND = 100\\." "START entry")
expect_match("${journal}" "STOP is pressed\\. MAX is OFF\\.[^\n]* WRITE TRANSACTIONS is OFF\\.\n\n\\[headless test\\] ; normal-mode ranges:\nRange_1 = [0-9:]+-[0-9:]+\n\n\\[headless test\\] ; max-mode ranges:\n\n" "STOP entry with the ranges")
expect_match("${journal}" "Strellix is stopped\\.\n$" "journal end")

read_file(stat plain stat.log)
string(REGEX MATCHALL "\n" stat_lines "${stat}")
list(LENGTH stat_lines stat_count)
expect_equal("${stat_count}" 17 "lines of stat.log")
expect_match("${stat}" "\t100\n" "the rate line")
expect_match("${stat}" "TransId=[0-9]+ OrderNum=[1-9][0-9]*\n" "an order number behind a time")
expect_match("${stat}" "\n\n$" "the empty last line")

read_file(transactions plain transactions.log)
expect_match("${transactions}" "Start transaction send: \t\t\tTransId=1000, " "Start line")
expect_match("${transactions}" "Stop transaction send: \t\t\tTransId=[0-9]+, " "Stop line")

read_file(settings plain settings.ini)
expect_match("${settings}" "first-trans-id=[1-9][0-9][0-9][0-9]+" "first-trans-id written at Stop")
string(REGEX MATCH "first-trans-id=([0-9]+)" _ "${settings}")
if(NOT CMAKE_MATCH_1 GREATER 1000)
  fail("first-trans-id ${CMAKE_MATCH_1} did not grow")
endif()

# --- Max mode: the search ends, the rate is held for max-duration, max mode ends. ---
set(case max)
make_case(max "TALVO=../terminal
trans-per-second=100
max-trans-count-increment=200
max-trans-count-increment-interval=1
max-limit=50
max-duration=1
cancel-orders-after-max=0" "capacity = 300\nlatency-ms = 1\n")
run_case(max --settings settings.ini --seconds 30 --max)
expect_equal("${rc}" 0 "exit code")
expect_match("${out}" "Summary: [0-9.]+ s, max mode has ended" "ended with max mode")
expect_match("${out}" "capacity found: +[0-9]+ transactions/s \\(search [0-9:]+-[0-9:]+\\)" "capacity")
expect_match("${out}" "reply throughput: +[0-9.]+ replies/s while the rate of [0-9]+/s was held" "hold")
# The rate held is the capacity found.
string(REGEX MATCH "capacity found: +([0-9]+) " found "${out}")
set(found "${CMAKE_MATCH_1}")
string(REGEX MATCH "while the rate of ([0-9]+)/s was held" held "${out}")
expect_equal("${CMAKE_MATCH_1}" "${found}" "held rate")
expect_match("${out}" "queue during hold: +[0-9]+ at its start, [0-9]+ at its end" "hold queue")
expect_match("${out}" "\n  late sends: +0\n" "no late sends")
if(err MATCHES "Warning")
  fail("unexpected warning: ${err}")
endif()
read_file(journal max strellix.log)
expect_match("${journal}" "MAX is ON\\.\n" "MAX entry")
expect_match("${journal}" "PAUSE is OFF\\. MAX is ON\\. ORDERS QUEUE HAS REACHED THE LIMIT = NO\\.[^\n]*\n[^\n]* PAUSE is OFF\\. MAX is ON\\. ORDERS QUEUE HAS REACHED THE LIMIT = YES\\." "status lines around the end of the search")
expect_match("${journal}" "Maximum capacity has been found\\. " "capacity report")
expect_match("${journal}" "PAUSE is OFF\\. MAX is OFF\\. ORDERS QUEUE HAS REACHED THE LIMIT = NO\\. TRANS NUMBER PER SECOND = 100\\." "max mode ended, rate back")
expect_match("${journal}" "max-mode ranges:\nRange_1 = " "a max-mode range")

# --- A max-limit that one burst reaches: a warning in the journal and on stderr. ---
set(case maxlimit)
make_case(maxlimit "TALVO=../terminal
trans-per-second=100
max-limit=20
max-duration=1
cancel-orders-after-max=0" "capacity = 0\nlatency-ms = 1\n")
run_case(maxlimit --settings settings.ini --seconds 30 --max)
expect_equal("${rc}" 0 "exit code")
expect_match("${err}" "Warning: max-limit=20% is reached by a single burst" "warning on stderr")
read_file(journal maxlimit strellix.log)
expect_match("${journal}" "[0-9] Warning: max-limit=20% is reached by a single burst" "warning in the journal")

# --- The terminal loses its server: the run ends by itself, exit code 1. ---
set(case offline)
make_case(offline "TALVO=../terminal
trans-per-second=200" "disconnect-after = 30\n")
run_case(offline --settings settings.ini --seconds 30)
expect_equal("${rc}" 1 "exit code")
expect_match("${err}" "the run ended by itself: " "reason on stderr")
expect_match("${out}" "Summary: [0-9.]+ s, the run ended by itself" "summary")
read_file(stat offline stat.log)
expect_match("${stat}" "TransId=" "statistics report after the run")
# Ended as Stop ends a run: the Stop lines, and the next TRANS_ID saved.
read_file(transactions offline transactions.log)
expect_match("${transactions}" "Stop transaction send: \t\t\tTransId=31, " "Stop line")
read_file(journal offline strellix.log)
expect_match("${journal}" "STOP is pressed\\. MAX is OFF\\." "STOP entry")
read_file(settings offline settings.ini)
expect_match("${settings}" "first-trans-id=31\r?\n" "first-trans-id after the disconnect")
# The next start, on a terminal that answers again, goes on with TRANS_ID 31.
set(case offline-next)
file(WRITE ${WORKDIR}/offline/terminal/talvolink.ini "[terminal]\n")
run_case(offline --settings settings.ini --seconds 1)
expect_equal("${rc}" 0 "exit code")
read_file(transactions offline transactions.log)
expect_match("${transactions}" "Start transaction send: \t\t\tTransId=31, " "Start line of the next run")

# --- The terminal loses its server in max mode: the rate from before max mode is saved. ---
set(case offline-max)
make_case(offline-max "TALVO=../terminal
trans-per-second=100
max-trans-count-increment=400
max-trans-count-increment-interval=1
max-limit=1000" "disconnect-after = 600\n")
run_case(offline-max --settings settings.ini --seconds 30 --max)
expect_equal("${rc}" 1 "exit code")
read_file(transactions offline-max transactions.log)
expect_match("${transactions}" "Stop transaction send: \t\t\tTransId=601, " "Stop line")
read_file(settings offline-max settings.ini)
expect_match("${settings}" "trans-per-second=100\r?\n" "the rate from before max mode")
expect_match("${settings}" "first-trans-id=601\r?\n" "first-trans-id")

# --- Settings the program does not take as written: a warning each, in the journal and on
# stderr; the values of the rules all the same. ---
set(case warnings)
make_case(warnings "TALVO=../terminal
trans-per-second=abc
max-limit=-5" "")
run_case(warnings --settings settings.ini --seconds 2)
expect_equal("${rc}" 0 "exit code")
expect_match("${err}" "strellix-headless: WARNING: setting trans-per-second = \"abc\" is not a whole number; 1 is used\\.\n" "rate warning on stderr")
expect_match("${err}" "strellix-headless: WARNING: setting max-limit = \"-5\" is below 0; 0 is used\\.\n" "max-limit warning on stderr")
string(REGEX MATCHALL "WARNING:" warning_lines "${err}")
list(LENGTH warning_lines warning_count)
expect_equal("${warning_count}" 2 "one warning per setting, however often it is read")
read_file(journal warnings strellix.log)
expect_match("${journal}" "Strellix is started\\.\n[0-9/]+ [0-9:.]+ WARNING: setting trans-per-second = \"abc\" is not a whole number; 1 is used\\.\n" "rate warning in the journal")
expect_match("${out}" "rate 1/s" "the rate of the rule")

# --- Two programs on one settings file: one runs, the other refuses to start. The first one's
# output goes to the second, which reads none of it; a refused second one leaves the first
# writing into a closed pipe, which it takes as a console gone. ---
set(case twice)
make_case(twice "TALVO=../terminal
trans-per-second=100" "")
execute_process(
  COMMAND ${emulator} ${PROGRAM} --settings settings.ini --seconds 4
  COMMAND ${emulator} ${PROGRAM} --settings settings.ini --seconds 4
  WORKING_DIRECTORY ${WORKDIR}/twice/strellix
  RESULTS_VARIABLE codes OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
message(STATUS "[twice] exit ${codes}\n--- stderr\n${err}")
list(SORT codes)
expect_equal("${codes}" "0;1" "exit codes")
expect_match("${err}" "strellix-headless: [^\n]*settings\\.ini[^\n]* Strellix: [^\n]* TRANS_ID\\. " "the refusal names the file")
read_file(settings twice settings.ini)
expect_match("${settings}" "\\[TQBR_GAZP\\]" "the settings file is whole")
expect_match("${settings}" "first-trans-id=[1-9][0-9]*" "first-trans-id of the program that ran")

# --- Start fails: the terminal folder does not exist. ---
set(case nostart)
make_case(nostart "TALVO=../no-such-terminal
trans-per-second=100" "")
run_case(nostart --settings settings.ini --seconds 2)
expect_equal("${rc}" 1 "exit code")
expect_match("${err}" "not found" "the terminal's message on stderr")
read_file(journal nostart strellix.log)
expect_match("${journal}" "START is pressed\\." "START entry")
expect_match("${journal}" "Strellix is stopped\\.\n$" "journal end")

# --- Settings file missing, bad arguments. ---
set(case nosettings)
run_case(nostart --settings missing.ini --seconds 2)
expect_equal("${rc}" 1 "exit code")
expect_match("${err}" "cannot read the settings file '.*missing\\.ini'" "message")
set(case badargs)
run_case(nostart --seconds 0)
expect_equal("${rc}" 2 "exit code")
expect_match("${err}" "--seconds needs a whole number" "message")

get_property(failures GLOBAL PROPERTY headless_failures)
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} check(s) failed")
endif()
