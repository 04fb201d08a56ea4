/* The least a program can do to run a Java main through the invocation interface: load the JVM
 * library, create the VM with a class path, call main with no arguments, destroy the VM. The
 * startup benchmark measures the launcher against it, so it does nothing the launcher need not.
 *
 *     minimal_embedder <libjvm.so> <class path> <main class, dots or slashes>
 */
#include <jni.h>

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef jint(JNICALL* CreateJavaVM)(JavaVM**, void**, void*);

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: %s <libjvm.so> <class path> <main class>\n", argv[0]);
        return 2;
    }
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_GLOBAL);
    if (!library) {
        fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    // ISO C has no conversion from an object pointer to a function pointer: copy the bits, as POSIX
    // allows for what dlsym returns.
    CreateJavaVM createJavaVM;
    void* symbol = dlsym(library, "JNI_CreateJavaVM");
    memcpy(&createJavaVM, &symbol, sizeof createJavaVM);
    if (!createJavaVM)
        return 2;

    static const char prefix[] = "-Djava.class.path=";
    char* classPathOption = malloc(sizeof prefix + strlen(argv[2]));
    if (!classPathOption)
        return 2;
    strcpy(classPathOption, prefix);
    strcat(classPathOption, argv[2]);
    JavaVMOption options[] = {{classPathOption, NULL}};
    JavaVMInitArgs arguments = {JNI_VERSION_1_2, 1, options, JNI_FALSE};

    JavaVM* vm;
    JNIEnv* env;
    if (createJavaVM(&vm, (void**)&env, &arguments) != JNI_OK)
        return 2;

    char* className = strdup(argv[3]);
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
