# Assembles the page (cmake -P): copies SOURCE/* (but package.json) into
# OUT and writes OUT/offline.js from WORKER, with every file of OUT to keep
# for offline play and a version that changes whenever any of them does.
#   cmake -DSOURCE=web -DOUT=build/web -DWORKER=tools/web/offline.js.in -DSTAMP=FILE \
#         -P cmake/web-page.cmake
file(GLOB sources ${SOURCE}/*)
# web/package.json only tells node that the scripts are modules.
list(FILTER sources EXCLUDE REGEX "/package\\.json$")
foreach(source ${sources})
  file(COPY ${source} DESTINATION ${OUT})
endforeach()

file(GLOB kept RELATIVE ${OUT} ${OUT}/*)
list(REMOVE_ITEM kept offline.js)
list(SORT kept)
set(files "")
set(digests "")
foreach(name ${kept})
  file(SHA256 ${OUT}/${name} digest)
  string(APPEND digests "${name} ${digest}\n")
  string(APPEND files "  '${name}',\n")
endforeach()
string(SHA256 version "${digests}")
string(SUBSTRING ${version} 0 16 version)

file(READ ${WORKER} worker)
string(REPLACE "@VERSION@" "${version}" worker "${worker}")
string(REPLACE "@FILES@" "${files}" worker "${worker}")
file(WRITE ${OUT}/offline.js.new "${worker}")
file(COPY_FILE ${OUT}/offline.js.new ${OUT}/offline.js ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}/offline.js.new)
file(TOUCH ${STAMP})
