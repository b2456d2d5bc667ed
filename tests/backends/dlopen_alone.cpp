// Opens one library in a process that has loaded nothing of the project, resolving every
// symbol at once, then prints the file of every object the process holds, one a line:
// whatever the library pulled in beside it. Exit 1 with dlopen's reason when it cannot load.
#include <dlfcn.h>
#include <link.h>

#include <cstdio>

namespace {

int PrintObject(dl_phdr_info* info, std::size_t /*size*/, void* /*data*/) {
  if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0') std::printf("%s\n", info->dlpi_name);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s LIBRARY\n", argv[0]);
    return 2;
  }
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  dl_iterate_phdr(&PrintObject, nullptr);
  return dlclose(library) == 0 ? 0 : 3;
}
