# The web edition beside the program in the build tree, run at every build of `kelmira`
# (cmake -DFROM=... -DTO=... -P): once all three of its files are in FROM, where
# ./scripts/web builds them, they are copied into TO when they differ; else TO is left as
# it is.
set(files kelmira.js kelmira-module.js kelmira-module.wasm)
foreach(file ${files})
    if(NOT EXISTS "${FROM}/${file}")
        return()
    endif()
endforeach()
file(MAKE_DIRECTORY "${TO}")
foreach(file ${files})
    file(COPY_FILE "${FROM}/${file}" "${TO}/${file}" ONLY_IF_DIFFERENT)
endforeach()
