// A library that another one needs, built into a folder where no loader looks: the library that
// needs it cannot be loaded, and the loader's reason names this one's file.
#if defined(_WIN32)
#define K4_DEPENDENCY_API __declspec(dllexport)
#else
#define K4_DEPENDENCY_API __attribute__((visibility("default")))
#endif

extern "C" K4_DEPENDENCY_API int K4DependencyAnswer()
{
    return 42;
}
