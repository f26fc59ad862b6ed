# For the test scripts (cmake -P) that run groups of cases, each chosen by name.
#
# choose_groups(<what> <prefix> <all> [<chosen>...]): sets <prefix>.<name> ON in the caller's
# scope for every chosen name, or for every one of the list <all> when none is chosen; a name
# not in <all> ends the script with an error naming <what> and listing <all>.
function(choose_groups what prefix all)
  set(chosen ${ARGN})
  if(NOT chosen)
    set(chosen ${all})
  endif()
  foreach(name ${chosen})
    list(FIND all "${name}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "no ${what} '${name}' (there are: ${all})")
    endif()
    set(${prefix}.${name} ON PARENT_SCOPE)
  endforeach()
endfunction()
