/* The least a Windows GUI program can do to run a Java main through the invocation interface: let
 * the window manager's side of the process start (DefWindowProcW, as the launcher does before its
 * first decision), load the JVM library by its full path, create the VM with a class path and the
 * options given, call main with no arguments, destroy the VM. The Wine startup benchmark measures
 * the launcher against it, so it imports kernel32 and user32 only and does nothing the launcher
 * need not.
 *
 *     wine_embedder.exe <jvm.dll> <class path> <main class, dots or slashes> [VM option...]
 */
#include <jni.h>

#include <windows.h>

#include <stdlib.h>
#include <string.h>

typedef jint(JNICALL* CreateJavaVM)(JavaVM**, void**, void*);

/* An argument as the VM reads its options: text in the ANSI code page. */
static char* ansi(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_ACP, 0, text, -1, NULL, 0, NULL, NULL);
    char* result = size > 0 ? malloc((size_t)size) : NULL;
    if (result)
        WideCharToMultiByte(CP_ACP, 0, text, -1, result, size, NULL, NULL);
    return result;
}

int wmain(int argc, wchar_t** argv) {
    if (argc < 4)
        return 2;
    DefWindowProcW(NULL, WM_NULL, 0, 0);
    HMODULE library = LoadLibraryW(argv[1]);
    if (!library)
        return 2;
    CreateJavaVM createJavaVM = (CreateJavaVM)(void*)GetProcAddress(library, "JNI_CreateJavaVM");
    if (!createJavaVM)
        return 2;

    static const char prefix[] = "-Djava.class.path=";
    char* classPath = ansi(argv[2]);
    char* className = ansi(argv[3]);
    const int optionCount = 1 + (argc - 4);
    JavaVMOption* options = calloc((size_t)optionCount, sizeof *options);
    char* classPathOption = classPath ? malloc(sizeof prefix + strlen(classPath)) : NULL;
    if (!className || !options || !classPathOption)
        return 2;
    strcpy(classPathOption, prefix);
    strcat(classPathOption, classPath);
    options[0].optionString = classPathOption;
    for (int i = 4; i < argc; ++i)
        if (!(options[i - 3].optionString = ansi(argv[i])))
            return 2;
    JavaVMInitArgs arguments = {JNI_VERSION_1_2, optionCount, options, JNI_FALSE};

    JavaVM* vm;
    JNIEnv* env;
    if (createJavaVM(&vm, (void**)&env, &arguments) != JNI_OK)
        return 2;

    for (char* c = className; *c; ++c)
        if (*c == '.')
            *c = '/';
    int status = 1;
    jclass mainClass = (*env)->FindClass(env, className);
    jmethodID mainMethod =
        mainClass ? (*env)->GetStaticMethodID(env, mainClass, "main", "([Ljava/lang/String;)V") : NULL;
    jclass stringClass = (*env)->FindClass(env, "java/lang/String");
    jobjectArray noArguments = stringClass ? (*env)->NewObjectArray(env, 0, stringClass, NULL) : NULL;
    if (mainMethod && noArguments) {
        (*env)->CallStaticVoidMethod(env, mainClass, mainMethod, noArguments);
        status = (*env)->ExceptionCheck(env) ? 1 : 0;
    }
    if ((*env)->ExceptionCheck(env))
        (*env)->ExceptionDescribe(env);
    (*vm)->DestroyJavaVM(vm);
    return status;
}
