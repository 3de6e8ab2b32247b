# Turns text files into C++ string constants at build time.
# norva_embed(<out-var> <namespace> <out-path-without-extension> <file>...) writes .hpp/.cpp
# with one `extern const std::string_view <stem>` per file (dashes become underscores).
function(norva_embed out_var ns base)
  set(hdr "${base}.hpp")
  set(src "${base}.cpp")
  set(inputs)
  foreach(f IN LISTS ARGN)
    get_filename_component(abs "${f}" ABSOLUTE)
    list(APPEND inputs "${abs}")
  endforeach()
  add_custom_command(
    OUTPUT "${hdr}" "${src}"
    COMMAND ${CMAKE_COMMAND} -DNS=${ns} -DHDR=${hdr} -DSRC=${src} "-DINPUTS=${inputs}"
            -P "${PROJECT_SOURCE_DIR}/cmake/embed_run.cmake"
    DEPENDS ${inputs} "${PROJECT_SOURCE_DIR}/cmake/embed_run.cmake"
    VERBATIM)
  set(${out_var} "${hdr}" "${src}" PARENT_SCOPE)
endfunction()
