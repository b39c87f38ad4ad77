// A plug-in file that is a valid shared library but cannot be loaded: the library it needs is
// not on the loader's search path.
int dependencyValue();

extern "C" __attribute__((visibility("default"))) void* createScene()
{
    return dependencyValue() == 0 ? nullptr : nullptr;
}
