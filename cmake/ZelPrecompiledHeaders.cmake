# Precompiled headers: the outside headers (standard library, toolkits,
# GoogleTest) that most units of a target include, parsed once per target
# instead of once per unit. Each list holds only headers that most of the
# target's units include already, first, so no unit sees other declarations
# than before in another order. Headers that read macros set before them
# (GL, the FFmpeg C headers) stay out.

function(zel_precompile target)
  if(NOT ZEL_PRECOMPILE_HEADERS OR NOT TARGET ${target})
    return()
  endif()
  set(headers "")
  foreach(header IN LISTS ARGN)
    list(APPEND headers "$<$<COMPILE_LANGUAGE:CXX>:<${header}>>")
  endforeach()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

set(zel_std_headers algorithm array atomic chrono cstddef cstdint cstdlib cstring filesystem fstream
  functional map memory mutex optional string thread unordered_set utility vector)
# What the log and string headers bring into nearly every unit.
set(zel_base_headers ${zel_std_headers} boost/filesystem/path.hpp boost/container/small_vector.hpp)
set(zel_wx_headers ${zel_base_headers} boost/locale/utf.hpp boost/thread/tss.hpp wx/wx.h)
set(zel_qt_headers ${zel_base_headers} QObject QString QWidget)
set(zel_shm_headers ${zel_base_headers} boost/interprocess/managed_shared_memory.hpp)
set(zel_http_headers ${zel_base_headers} cpprest/http_msg.h)

foreach(target Core Breakpad Base GPUService Players GPUService2 QoxLibCoreModel QuorlNetServer)
  zel_precompile(${target} ${zel_base_headers})
endforeach()
foreach(target CoreTests BaseTests PlayersTests GPUServiceTests GPUService2Tests QoxLibCoreTests QoxLibBaseTests)
  zel_precompile(${target} ${zel_base_headers} gtest/gtest.h)
endforeach()
zel_precompile(ZelBenchmarks ${zel_base_headers} benchmark/benchmark.h)
foreach(target MediaServer Engine)
  zel_precompile(${target} ${zel_wx_headers})
endforeach()
foreach(target MediaServerTests EngineTests)
  zel_precompile(${target} ${zel_wx_headers} gtest/gtest.h)
endforeach()
foreach(target MirovaneCore QuorlNetMapperCore DepotryClient QoxLibCore)
  zel_precompile(${target} ${zel_qt_headers})
endforeach()
foreach(target MirovaneTests QuorlNetMapperTests DepotryTests)
  zel_precompile(${target} ${zel_qt_headers} gtest/gtest.h)
endforeach()
foreach(target MirovaneCommon QoxIntegration)
  zel_precompile(${target} ${zel_shm_headers})
endforeach()
zel_precompile(MirovaneCommonTests ${zel_shm_headers} gtest/gtest.h)
zel_precompile(DepotryServer ${zel_http_headers})
zel_precompile(DepotryServerTests ${zel_http_headers} gtest/gtest.h)
