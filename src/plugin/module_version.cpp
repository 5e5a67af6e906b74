// The module's version in its file, where quillon --version reads it without loading the
// module; kept by the compiler and the linker though nothing refers to it.
#ifndef TESSEL_MODULE_VERSION
#error "TESSEL_MODULE_VERSION must give the module's version"
#endif

namespace {

[[gnu::used]] const char kModuleVersion[] = "TESSEL-MODULE-VERSION " TESSEL_MODULE_VERSION;

} // namespace
