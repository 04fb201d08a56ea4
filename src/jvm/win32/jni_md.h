/* Machine-dependent JNI definitions for 32-bit Windows: the JNI calling convention there is stdcall. */
#ifndef VESK_JNI_MD_H
#define VESK_JNI_MD_H

#define JNIEXPORT __declspec(dllexport)
#define JNIIMPORT __declspec(dllimport)
#define JNICALL __stdcall

typedef int jint;
typedef long long jlong;
typedef signed char jbyte;

#endif
