# Link rules of the windows build: lld-link directly, with no default
# libraries, so nothing but the inputs named here ends up in an image.
# /safeseh makes the link fail if any object is not SafeSEH-compatible;
# /brepro keeps the images byte-for-byte reproducible.  Entry points are
# given per target (/entry:, /noentry).
set(CMAKE_CXX_STANDARD_LIBRARIES_INIT "")
set(CMAKE_CXX_STANDARD_LIBRARIES "")
set(_nfcinit_link_common "<CMAKE_LINKER> /nologo /machine:x86 /nodefaultlib /safeseh /brepro")
set(CMAKE_CXX_CREATE_SHARED_LIBRARY
    "${_nfcinit_link_common} /dll <LINK_FLAGS> <OBJECTS> /out:<TARGET> /implib:<TARGET_IMPLIB> <LINK_LIBRARIES>")
set(CMAKE_CXX_LINK_EXECUTABLE
    "${_nfcinit_link_common} <LINK_FLAGS> <OBJECTS> /out:<TARGET> <LINK_LIBRARIES>")
set(CMAKE_CXX_CREATE_CONSOLE_EXE "/subsystem:console")
set(CMAKE_CXX_CREATE_WIN32_EXE "/subsystem:windows")
set(CMAKE_LINK_DEF_FILE_FLAG "/def:")
unset(_nfcinit_link_common)
