# The layers from the bottom up, one list for the include check (CheckLayers.cmake) and the
# libraries' link check (PeloraTargets.cmake). Folders of one rank are written together with a
# comma: they may not use each other.
set(PELORA_LAYER_RANKS platform toolkit picture imaging search batch app,cli)

# The rank of a top-level folder of src/ in `out`, -1 when it has none.
function(layer_rank folder out)
  set(rank 0)
  foreach(level IN LISTS PELORA_LAYER_RANKS)
    string(REPLACE "," ";" names "${level}")
    if(folder IN_LIST names)
      set(${out} ${rank} PARENT_SCOPE)
      return()
    endif()
    math(EXPR rank "${rank} + 1")
  endforeach()
  set(${out} -1 PARENT_SCOPE)
endfunction()
