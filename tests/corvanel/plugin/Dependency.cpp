// A library the missing-dependency plug-in needs, kept where the loader does not look.
int dependencyValue()
{
    return 42;
}
