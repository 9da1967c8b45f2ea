cmake_minimum_required(VERSION 3.22)
# Fails when a source file includes a project header from a layer above its own.
# Layer folders and the folders each may include from.
set(allowed_model "model")
set(allowed_dsp "dsp;model")
set(allowed_detect "detect;dsp;model")
set(allowed_motionrec "motionrec;model")
set(allowed_engine "engine;detect;motionrec;dsp;model")

set(failures "")
foreach(layer model dsp detect motionrec engine)
  file(GLOB files "${SOURCE_DIR}/${layer}/*.h" "${SOURCE_DIR}/${layer}/*.cpp")
  foreach(file ${files})
    file(STRINGS "${file}" includes REGEX "^#include \"[a-z]+/")
    foreach(line ${includes})
      string(REGEX REPLACE "^#include \"([a-z]+)/.*" "\\1" folder "${line}")
      if(NOT folder IN_LIST allowed_${layer})
        list(APPEND failures "${file}: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()

# The controls show what they are given and report gestures: they see the model's plain helpers and
# each other, never the processor, detection or MotionRec, and never the editor that owns them.
file(GLOB control_files "${SOURCE_DIR}/ui/controls/*.h" "${SOURCE_DIR}/ui/controls/*.cpp")
foreach(file ${control_files})
  file(STRINGS "${file}" includes REGEX "^#include \"[a-z]+/")
  foreach(line ${includes})
    if(NOT line MATCHES "^#include \"(ui/controls|model)/")
      list(APPEND failures "${file}: ${line}")
    endif()
  endforeach()
endforeach()

# Nothing below the UI reaches into it.
file(GLOB_RECURSE engine_side_files "${SOURCE_DIR}/model/*" "${SOURCE_DIR}/dsp/*" "${SOURCE_DIR}/detect/*"
     "${SOURCE_DIR}/motionrec/*" "${SOURCE_DIR}/engine/*")
foreach(file ${engine_side_files})
  file(STRINGS "${file}" includes REGEX "^#include \"ui/")
  foreach(line ${includes})
    list(APPEND failures "${file}: ${line}")
  endforeach()
endforeach()

if(failures)
  string(REPLACE ";" "\n" report "${failures}")
  message(FATAL_ERROR "Includes across the layers:\n${report}")
endif()
