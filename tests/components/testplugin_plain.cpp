// A test library without version strings.
extern "C" {
__attribute__((visibility("default"))) int kvPlain()
{
    return 42;
}
}
