# Whole runs of strellix-headless against the terminal stand-in. Each case gets a fresh folder
# with a settings.ini and a terminal folder, runs the program there and checks its exit code,
# its output and the files it wrote. The cases come in groups (each `if(group.<name>)` below)
# that share nothing but the program: CASES picks the groups to run, all of them when it is
# not given, so that CTest can run each group as a test of its own (the registration reads
# the group names from this file).
#
# cmake -DPROGRAM=<strellix-headless> [-DEMULATOR=a|b|c] -DWORKDIR=<folder> [-DCASES=a;b]
#       -DVERSION_FILE=<the build's version_stamp/version.txt>
#       [-DJAVAC=<javac> -DJAVA=<java> -DHDR_JAR=<the reference reader's jar>
#        -DHLOG_READER=<HlogTotals.java>] -P this file

if(NOT PROGRAM OR NOT WORKDIR OR NOT VERSION_FILE)
  message(FATAL_ERROR "PROGRAM, WORKDIR and VERSION_FILE must be given")
endif()
file(STRINGS ${VERSION_FILE} version LIMIT_COUNT 1)
file(STRINGS ${CMAKE_CURRENT_LIST_FILE} groups REGEX "^if\\(group\\.[a-z0-9-]+\\)$")
list(TRANSFORM groups REPLACE "^if\\(group\\.([a-z0-9-]+)\\)$" "\\1")
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/chosen_groups.cmake)
choose_groups("group of cases" group "${groups}" ${CASES})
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
if(group.plain)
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
endif()

# --- Max mode: the search ends, the rate is held for max-duration, max mode ends. ---
if(group.max)
  set(case max)
  make_case(max "TALVO=../terminal
trans-per-second=100
max-trans-count-increment=200
max-trans-count-increment-interval=1
max-limit=50
max-duration=1
cancel-orders-after-max=0" "capacity = 300\nlatency-ms = 1\n")
  run_case(max --settings settings.ini --seconds 30 --max --json max.json)
  expect_equal("${rc}" 0 "exit code")
  read_file(json max max.json)
  string(JSON capacity ERROR_VARIABLE json_error GET "${json}" max_mode capacity)
  string(JSON held ERROR_VARIABLE json_error GET "${json}" max_mode held_rate)
  string(JSON throughput ERROR_VARIABLE json_error GET "${json}" max_mode reply_throughput)
  expect_match("${capacity}-${held}-${throughput}" "^[1-9][0-9]*-[1-9][0-9]*-[0-9.]+$" "max-mode outcome in the JSON")
  expect_match("${out}" "Summary: [0-9.]+ s, max mode has ended" "ended with max mode")
  expect_match("${out}" "capacity found: +[0-9]+ transactions/s \\(search [0-9:]+-[0-9:]+\\)" "capacity")
  expect_match("${out}" "reply throughput: +[0-9.]+ replies/s while the rate of [0-9]+/s was held" "hold")
  # The rate held is the capacity found.
  string(REGEX MATCH "capacity found: +([0-9]+) " found "${out}")
  set(found "${CMAKE_MATCH_1}")
  string(REGEX MATCH "while the rate of ([0-9]+)/s was held" held "${out}")
  expect_equal("${CMAKE_MATCH_1}" "${found}" "held rate")
  expect_match("${out}" "queue during hold: +[0-9]+ at its start, [0-9]+ at its end" "hold queue")
  expect_match("${out}" "\n  queue waits: +0\n" "no queue waits")
  if(err MATCHES "Warning")
    fail("unexpected warning: ${err}")
  endif()
  read_file(journal max strellix.log)
  expect_match("${journal}" "MAX is ON\\.\n" "MAX entry")
  expect_match("${journal}" "PAUSE is OFF\\. MAX is ON\\. ORDERS QUEUE HAS REACHED THE LIMIT = NO\\.[^\n]*\n[^\n]* PAUSE is OFF\\. MAX is ON\\. ORDERS QUEUE HAS REACHED THE LIMIT = YES\\." "status lines around the end of the search")
  expect_match("${journal}" "Maximum capacity has been found\\. " "capacity report")
  expect_match("${journal}" "PAUSE is OFF\\. MAX is OFF\\. ORDERS QUEUE HAS REACHED THE LIMIT = NO\\. TRANS NUMBER PER SECOND = 100\\." "max mode ended, rate back")
  expect_match("${journal}" "max-mode ranges:\nRange_1 = " "a max-mode range")
endif()

# --- Max mode with the cancellation of the orders left: the run ends right after the kills.
# They are transactions sent: sent stays ahead of received in the status lines, the summary
# and the statistics report written at the end. ---
if(group.maxcancel)
  set(case maxcancel)
  make_case(maxcancel "TALVO=../terminal
trans-per-second=100
max-trans-count-increment=200
max-trans-count-increment-interval=1
max-limit=50
max-duration=1
kill-order-percent=0
cancel-orders-after-max=1" "capacity = 300\nlatency-ms = 1\n")
  run_case(maxcancel --settings settings.ini --seconds 30 --max)
  expect_equal("${rc}" 0 "exit code")
  expect_match("${out}" "Summary: [0-9.]+ s, max mode has ended" "ended with max mode")
  string(REGEX MATCH "\n  sent: +([0-9]+)\n  received: +([0-9]+)\n" _ "${out}")
  set(summary_sent "${CMAKE_MATCH_1}")
  set(summary_received "${CMAKE_MATCH_2}")
  if(summary_sent STREQUAL "" OR summary_received GREATER summary_sent)
    fail("summary: sent ${summary_sent}, received ${summary_received}")
  endif()
  string(REGEX MATCHALL "s  sent [0-9]+  received [0-9]+" status_lines "${out}")
  foreach(line IN LISTS status_lines)
    string(REGEX MATCH "sent ([0-9]+)  received ([0-9]+)" _ "${line}")
    if(CMAKE_MATCH_2 GREATER CMAKE_MATCH_1)
      fail("status line: ${line}")
    endif()
  endforeach()
  # The last report's sent and received lines (the only ones that hold a bare number after
  # three tabs) are the summary's.
  read_file(stat maxcancel stat.log)
  string(REGEX MATCHALL ":\t\t\t[0-9]+\n[^\n\t]+:\t\t\t[0-9]+\n" reports "${stat}")
  list(GET reports -1 last_report)
  string(REGEX MATCH "([0-9]+)\n[^\n\t]+:\t\t\t([0-9]+)" _ "${last_report}")
  expect_equal("${CMAKE_MATCH_1}/${CMAKE_MATCH_2}" "${summary_sent}/${summary_received}"
               "sent/received of the last statistics report")
  expect_match("${out}" "kills after max mode" "the cancellation sent kills")
endif()

# --- A max-limit that one burst reaches: a warning in the journal and on stderr. ---
if(group.maxlimit)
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
endif()

# --- The terminal loses its server: the run ends by itself, exit code 1. ---
if(group.offline)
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
endif()

# --- Memory runs short (a limit of 1 MiB for the run's tables, about 7,000 live orders): the
# run ends as on a disconnect, with its message, the Stop lines and the results written. ---
if(group.memory)
  set(case memory)
  make_case(memory "TALVO=../terminal
trans-per-second=10000" "")
  set(ENV{STRELLIX_MEMORY_LIMIT_MB} 1)
  run_case(memory --settings settings.ini --seconds 60 --json memory.json)
  unset(ENV{STRELLIX_MEMORY_LIMIT_MB})
  expect_equal("${rc}" 1 "exit code")
  expect_match("${err}" "the run ended by itself: The run was ended: memory is running short" "reason on stderr")
  read_file(transactions memory transactions.log)
  expect_match("${transactions}" "Stop transaction send: " "Stop line")
  read_file(journal memory strellix.log)
  expect_match("${journal}" "STOP is pressed\\. MAX is OFF\\." "STOP entry")
  read_file(results memory memory.json)
  expect_match("${results}" "\"sent\"" "results written")
endif()

# --- The terminal loses its server in max mode: the rate from before max mode is saved. ---
if(group.offline-max)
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
endif()

# --- Settings the program does not take as written: a warning each, in the journal and on
# stderr; the values of the rules all the same. ---
if(group.warnings)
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
endif()

# --- Two programs on one settings file: one runs, the other refuses to start. The first one's
# output goes to the second, which reads none of it; a refused second one leaves the first
# writing into a closed pipe, which it takes as a console gone. ---
if(group.twice)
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
endif()

# --- Start fails: the terminal folder does not exist. ---
if(group.nostart)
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

  # --- --version: the version the build stamped, on a line of its own, and no run. ---
  set(case version)
  run_case(nostart --version)
  string(REPLACE "\r" "" out "${out}")
  expect_equal("${rc}" 0 "exit code")
  expect_equal("${out}" "strellix-headless ${version}\n" "output")
endif()

# --- Results files, --rate and --fail-if: a run at a rate settings.ini does not have. ---
if(group.results)
  set(case results)
  make_case(results "TALVO=../terminal
trans-per-second=40
pacing=even" "capacity = 0\nlatency-ms = 5\njitter-ms = 5\nreject-percent = 10\n")
  run_case(results --settings settings.ini --seconds 3 --rate 300 --json out.json --csv out.csv
           --report report.html --fail-if "placed.p50>1us" --fail-if "errors>1000000")
  expect_equal("${rc}" 3 "exit code with a condition that holds")
  expect_match("${out}" "\nfailed: placed\\.p50>1us: placed\\.p50 is [0-9.]+ ms\n" "the failed condition")
  if(out MATCHES "errors>1000000")
    fail("a condition that did not hold was printed")
  endif()
  expect_match("${out}" "\n  achieved rate: +[0-9.]+/s \\(target 300\\.0/s, [0-9.]+%\\)\n" "achieved rate")
  expect_match("${out}" "\n    with an order: +[0-9.]+ +[0-9.]+ +[0-9.]+ +[0-9.]+ +[0-9.]+\n" "percentiles")
  read_file(settings results settings.ini)
  expect_match("${settings}" "\ntrans-per-second=40\n" "settings.ini keeps its rate")

  read_file(json results out.json)
  string(JSON type ERROR_VARIABLE json_error TYPE "${json}")
  expect_equal("${type}" "OBJECT" "out.json is one JSON object (${json_error})")
  string(JSON nkeys LENGTH "${json}")
  set(keys "")
  math(EXPR last "${nkeys} - 1")
  foreach(i RANGE ${last})
    string(JSON key MEMBER "${json}" ${i})
    list(APPEND keys ${key})
  endforeach()
  list(SORT keys)
  expect_equal("${keys}" "achieved_rate;asked_sends;cancellation;counts;duration_s;end_time;end_utc_us;error;error_intended;histogram_layout;histograms;host;label;max_mode;placed;placed_intended;placement;placement_intended;results_format;sending_s;series;settings;sources;start_time;start_utc;start_utc_us;target_rate;version" "top-level keys")
  string(JSON made_by GET "${json}" version)
  expect_equal("${made_by}" "${version}" "the version that made the run")
  string(JSON rate GET "${json}" settings trans-per-second)
  expect_equal("${rate}" 300 "the rate used")
  # The counters are the summary's (and stat.log's).
  foreach(counter sent received placed errors)
    string(JSON value GET "${json}" counts ${counter})
    expect_match("${out}" "\n  ${counter}: +${value}\n" "${counter} in the JSON and the summary")
  endforeach()
  foreach(time placed error placement placed_intended)
    set(values "")
    foreach(field count min_us p50_us p90_us p99_us p99_9_us max_us)
      string(JSON value GET "${json}" ${time} ${field})
      list(APPEND values ${value})
    endforeach()
    list(GET values 0 count)
    if(count LESS 1)
      fail("${time}: no times")
    endif()
    list(REMOVE_AT values 0)
    set(previous 0)
    foreach(value ${values})
      if(value LESS previous)
        fail("${time}: percentiles out of order: ${values}")
      endif()
      set(previous ${value})
    endforeach()
  endforeach()
  # latency-ms 5 and jitter-ms 5: the median reply with an order comes 5 to 10 ms after its send
  # (plus what a loaded machine adds).
  string(JSON p50 GET "${json}" placed p50_us)
  if(p50 LESS 4900 OR p50 GREATER 60000)
    fail("placed p50 ${p50} us outside the terminal's latency")
  endif()
  string(JSON rejected GET "${json}" counts replies_by_code 4)
  string(JSON errors GET "${json}" counts errors)
  expect_equal("${rejected}" "${errors}" "replies with code 4 are the errors (reject-percent)")

  read_file(csv results out.csv)
  string(REGEX MATCHALL "\n[0-9]" rows "${csv}")
  list(LENGTH rows row_count)
  if(row_count LESS 2 OR row_count GREATER 4)
    fail("${row_count} CSV rows for a 3-second run:\n${csv}")
  endif()
  expect_match("${csv}" "^time_s,target_rate,sent,replies,order_events,queue,placed_p50_us,placed_p99_us,errors,phase,backlog,late_sends,late_max_us\n[0-9.]+,[0-9]+,[^\n]*,run,[0-9]+\\.[0-9][0-9],[0-9]+,[0-9]+\n" "CSV header and first row")
  # One reading feeds every output: the rows add up to the JSON's counts, which are the
  # summary's (above).
  set(csv_sent 0)
  set(csv_replies 0)
  string(REGEX MATCHALL "\n[0-9.]+,[0-9]+,[0-9]+,[0-9]+," csv_rows "${csv}")
  foreach(csv_row ${csv_rows})
    string(REGEX MATCH "^\n[0-9.]+,[0-9]+,([0-9]+),([0-9]+)," _ "${csv_row}")
    math(EXPR csv_sent "${csv_sent} + ${CMAKE_MATCH_1}")
    math(EXPR csv_replies "${csv_replies} + ${CMAKE_MATCH_2}")
  endforeach()
  string(JSON json_sent GET "${json}" counts sent)
  string(JSON json_received GET "${json}" counts received)
  expect_equal("${csv_sent}" "${json_sent}" "the rows' sends against the JSON")
  expect_equal("${csv_replies}" "${json_received}" "the rows' replies against the JSON")
  # The rows' late sends add up to the run's, the row of the replies after the end included.
  string(JSON series_length LENGTH "${json}" series)
  math(EXPR last_row "${series_length} - 1")
  set(rows_late 0)
  foreach(i RANGE ${last_row})
    string(JSON row_late GET "${json}" series ${i} late_sends)
    string(JSON row_backlog GET "${json}" series ${i} backlog)
    if(NOT row_late MATCHES "^[0-9]+$" OR NOT row_backlog MATCHES "^[0-9]+(\\.[0-9]+)?$")
      fail("row ${i}: late_sends '${row_late}', backlog '${row_backlog}'")
    endif()
    math(EXPR rows_late "${rows_late} + ${row_late}")
  endforeach()
  string(JSON json_late GET "${json}" counts late_sends count)
  expect_equal("${rows_late}" "${json_late}" "the rows' late sends against the JSON")

  read_file(report results report.html)
  foreach(chart chart-rate chart-queue chart-placed chart-late chart-late-max chart-percentiles chart-distribution)
    expect_match("${report}" "id=\"${chart}\"[^\n]*\n([^\n]*\n)*<polyline class=\"series\" [^\n]*points=\"[0-9]" "${chart} has a line")
  endforeach()
  expect_match("${report}" "<td>placed\\.p50&gt;1us</td><td class=\"fail\">failed</td>" "the failed condition on the page")
  # reject-percent 10: the refusals' code 4 beside the executed 3, and the order events by name.
  expect_match("${report}" "<tr><td>3</td><td class=\"text\">executed: [^<]*</td><td>[0-9]+</td></tr>\n<tr><td>4</td><td class=\"text\">the terminal library's code" "reply codes by name")
  expect_match("${report}" "<tr><td>1</td><td class=\"text\">Active</td><td>[1-9][0-9]*</td></tr>" "order statuses by name")
  expect_match("${report}" "<code id=\"command-line\">strellix-headless --settings settings\\.ini --seconds 3 --rate 300 " "the command line on the page")
  if(report MATCHES "<script|https?://[^\"]*\\.(js|css|woff)")
    fail("the report fetches something")
  endif()
  # In a real browser, where one is installed: the page loads and its charts are in the DOM.
  if(CHROMIUM)
    set(profile ${WORKDIR}/results/chromium-profile)
    file(REMOVE_RECURSE ${profile})
    file(MAKE_DIRECTORY ${profile})
    execute_process(
      COMMAND ${CHROMIUM} --headless --no-sandbox --disable-gpu --disable-quic --no-first-run
              --disable-background-networking --disable-component-update --disable-sync
              --user-data-dir=${profile} --dump-dom file://${WORKDIR}/results/strellix/report.html
      RESULT_VARIABLE chromium_rc OUTPUT_VARIABLE dom ERROR_QUIET TIMEOUT 90)
    expect_equal("${chromium_rc}" 0 "chromium exit code")
    string(REGEX MATCHALL "<polyline class=\"series\"[^>]*points=\"[0-9]" lines "${dom}")
    list(LENGTH lines line_count)
    if(line_count LESS 8)
      fail("${line_count} chart lines in the browser's DOM")
    endif()
  else()
    message(STATUS "[results] chromium not installed: the report was not opened in a browser")
  endif()
endif()

# --- Instruments without a quantity: the terminal refuses every new order. The loader warns,
# the first refusal warns with the library's message, and the summary, the status lines and
# the JSON tell the refused sends apart. ---
if(group.refused)
  set(case refused)
  make_case(refused "TALVO=../terminal
trans-per-second=50
kill-orders=0" "")
  file(READ ${WORKDIR}/refused/strellix/settings.ini settings)
  string(REGEX REPLACE "M(IN|AX)_QTY=[0-9]+\n" "" settings "${settings}")
  file(WRITE ${WORKDIR}/refused/strellix/settings.ini "${settings}")
  run_case(refused --settings settings.ini --seconds 2 --json out.json)
  expect_equal("${rc}" 0 "exit code")
  expect_match("${err}" "WARNING: setting \\[TQBR_SBER\\] MAX_QTY = \"0\" leaves no quantity above 0" "the loader's warning")
  expect_match("${err}" "Warning: the terminal refuses transactions \\(result [0-9]+: [^\n]+\\)" "the first refusal's warning")
  expect_match("${out}" "  refused [1-9][0-9]*" "refused sends in a status line")
  expect_match("${out}" "\n  refused: +[1-9][0-9]* of the sends \\(the terminal refused them: no reply; first, result [0-9]+: [^\n]+\\)\n" "refused sends in the summary")
  read_file(json refused out.json)
  string(JSON first_refusal GET "${json}" counts first_refusal)
  expect_match("${first_refusal}" "^[0-9]+: ." "the first refusal in the JSON")
endif()

# --- A condition that does not hold: exit 0. A bad condition: exit 2 before the run. ---
if(group.passing)
  set(case passing)
  make_case(passing "TALVO=../terminal
trans-per-second=50" "capacity = 0\nlatency-ms = 1\n")
  # A short healthy run keeps to its rate: the first burst leaves at Start, and a run of one
  # second sends one second's worth.
  run_case(passing --settings settings.ini --seconds 1 --fail-if "placed.p99>10s" --fail-if "achieved<0.95")
  expect_equal("${rc}" 0 "exit code when no condition holds")
  set(case badcondition)
  run_case(passing --settings settings.ini --seconds 1 --fail-if "placed.p99>50")
  expect_equal("${rc}" 2 "exit code")
  expect_match("${err}" "a time needs a unit" "message")
  if(out MATCHES "Summary")
    fail("the run started despite a bad condition")
  endif()
endif()

# --- Two runs against terminals of different latencies, merged: the counts add, the merged
# median lies between the two runs' medians, every output is written; bad input gets its exit
# code and names the file. ---
if(group.merge)
  set(case merge)
  make_case(merge_fast "TALVO=../terminal
trans-per-second=100" "capacity = 0\nlatency-ms = 2\n")
  make_case(merge_slow "TALVO=../terminal
trans-per-second=100" "capacity = 0\nlatency-ms = 30\n")
  run_case(merge_fast --settings settings.ini --seconds 2 --label fast --json fast.json)
  expect_equal("${rc}" 0 "exit code of the fast run")
  run_case(merge_slow --settings settings.ini --seconds 2 --json slow.json)
  expect_equal("${rc}" 0 "exit code of the slow run")
  read_file(fast merge_fast fast.json)
  read_file(slow merge_slow slow.json)
  string(JSON fast_label GET "${fast}" label)
  expect_equal("${fast_label}" "fast" "--label")
  string(JSON slow_label GET "${slow}" label)
  string(JSON slow_host GET "${slow}" host)
  expect_equal("${slow_label}" "${slow_host}" "the label is the host name by default")
  string(JSON fast_sent GET "${fast}" counts sent)
  string(JSON slow_sent GET "${slow}" counts sent)
  string(JSON fast_p50 GET "${fast}" placed p50_us)
  string(JSON slow_p50 GET "${slow}" placed p50_us)
  set(slow_file ${WORKDIR}/merge_slow/strellix/slow.json)
  run_case(merge_fast merge fast.json ${slow_file} --json merged.json --csv merged.csv
           --report merged.html --fail-if "placed.p50>1us")
  expect_equal("${rc}" 3 "exit code of a merge whose condition holds")
  expect_match("${out}" "^Merged 2 runs:\n  fast \\(" "the sources in the output")
  expect_match("${err}" "warning: the runs never all ran at the same time" "runs one after the other")
  read_file(merged merge_fast merged.json)
  string(JSON merged_sent GET "${merged}" counts sent)
  math(EXPR sum_sent "${fast_sent} + ${slow_sent}")
  expect_equal("${merged_sent}" "${sum_sent}" "merged sends")
  string(JSON merged_p50 GET "${merged}" placed p50_us)
  if(merged_p50 LESS fast_p50 OR merged_p50 GREATER slow_p50)
    fail("merged p50 ${merged_p50} outside ${fast_p50}..${slow_p50}")
  endif()
  string(JSON nsources LENGTH "${merged}" sources)
  expect_equal("${nsources}" 2 "sources in the merged JSON")
  read_file(merged_csv merge_fast merged.csv)
  expect_match("${merged_csv}" "^time_s,target_rate,[^\n]*\n[0-9.]+,[0-9]+," "merged CSV")
  read_file(merged_html merge_fast merged.html)
  expect_match("${merged_html}" "<table id=\"sources\">\n<tr><th>label</th>[^\n]*\n<tr><td>fast</td>" "the sources' table")

  run_case(merge_fast merge fast.json fast.json)
  expect_equal("${rc}" 0 "exit code of the same file twice")
  expect_match("${err}" "warning: 'fast.json' holds the same run as 'fast.json'" "the same file twice")
  file(READ ${WORKDIR}/merge_fast/strellix/fast.json fast_text)
  string(LENGTH "${fast_text}" fast_length)
  math(EXPR half "${fast_length} / 2")
  string(SUBSTRING "${fast_text}" 0 ${half} cut_text)
  file(WRITE ${WORKDIR}/merge_fast/strellix/cut.json "${cut_text}")
  run_case(merge_fast merge fast.json cut.json missing.json --json never.json)
  expect_equal("${rc}" 1 "exit code of files that cannot be used")
  expect_match("${err}" "'cut.json': it is not valid JSON \\(cut short or edited\\?\\): line [0-9]+, column [0-9]+: the text ends early" "the cut file")
  expect_match("${err}" "'missing.json': cannot read it" "the missing file")
  if(EXISTS ${WORKDIR}/merge_fast/strellix/never.json)
    fail("a merge of unusable files wrote its output")
  endif()
  run_case(merge_fast merge --json out.json)
  expect_equal("${rc}" 2 "exit code of a merge without files")
  expect_match("${err}" "merge needs at least one results file" "the message")
endif()

# --- --hlog: the reference reader of the interval log (Java) finds the JSON's counts and,
# within the histogram's precision, its percentiles. ---
if(group.hlog)
  set(case hlog)
  if(JAVAC AND JAVA AND HDR_JAR AND HLOG_READER)
    make_case(hlog "TALVO=../terminal
trans-per-second=200" "capacity = 0\nlatency-ms = 3\njitter-ms = 4\nreject-percent = 10\n")
    run_case(hlog --settings settings.ini --seconds 3 --hlog run.hlog --json run.json)
    expect_equal("${rc}" 0 "exit code")
    set(classes ${WORKDIR}/hlog/classes)
    file(MAKE_DIRECTORY ${classes})
    execute_process(COMMAND ${JAVAC} -cp ${HDR_JAR} -d ${classes} ${HLOG_READER}
                    RESULT_VARIABLE javac_rc ERROR_VARIABLE javac_err)
    expect_equal("${javac_rc}" 0 "javac (${javac_err})")
    execute_process(COMMAND ${JAVA} -cp ${HDR_JAR}:${classes} HlogTotals
                            ${WORKDIR}/hlog/strellix/run.hlog
                    RESULT_VARIABLE java_rc OUTPUT_VARIABLE totals ERROR_VARIABLE java_err)
    expect_equal("${java_rc}" 0 "the reference reader (${java_err})")
    message(STATUS "[hlog] the reference reader's totals:\n${totals}")
    read_file(json hlog run.json)
    foreach(tag placed error placement placed_intended)
      if(NOT totals MATCHES "(^|\n)${tag} ([0-9]+) ([0-9]+) ([0-9]+) ([0-9]+) ([0-9]+) ([0-9]+)\n")
        fail("no totals of ${tag} from the reference reader")
        continue()
      endif()
      set(intervals ${CMAKE_MATCH_2})
      set(java_count ${CMAKE_MATCH_3})
      set(java_p50 ${CMAKE_MATCH_4})
      set(java_p90 ${CMAKE_MATCH_5})
      set(java_p99 ${CMAKE_MATCH_6})
      set(java_max ${CMAKE_MATCH_7})
      if(intervals LESS 3 OR intervals GREATER 6)
        fail("${tag}: ${intervals} intervals for a 3-second run")
      endif()
      string(JSON count GET "${json}" ${tag} count)
      expect_equal("${java_count}" "${count}" "${tag}: count read back")
      if(tag STREQUAL "error" AND count LESS 1)
        fail("no error replies with reject-percent 10")
      endif()
      foreach(field p50 p90 p99 max)
        string(JSON ours GET "${json}" ${tag} ${field}_us)
        set(theirs ${java_${field}})
        # Each reports a value of the same bucket: within its width (under 1%), plus rounding.
        math(EXPR diff "${theirs} - ${ours}")
        if(diff LESS 0)
          math(EXPR diff "0 - ${diff}")
        endif()
        math(EXPR allowed "${ours} / 100 + 2")
        if(diff GREATER allowed)
          fail("${tag}.${field}: the reference reader finds ${theirs}, the JSON has ${ours}")
        endif()
      endforeach()
    endforeach()
    expect_match("${out}" "Summary" "the run")
    run_case(hlog --settings settings.ini --seconds 1 --hlog no/such/folder/run.hlog)
    expect_equal("${rc}" 1 "exit code of a log that cannot be created")
    expect_match("${err}" "cannot write 'no/such/folder/run\\.hlog'" "the message")
  else()
    message(STATUS "[hlog] skipped: no Java compiler, runtime or the reference reader's jar")
  endif()
endif()

get_property(failures GLOBAL PROPERTY headless_failures)
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} check(s) failed")
endif()
