/* Resource numbers shared by the resource script and the code. */
#ifndef VESK_RESOURCE_IDS_H
#define VESK_RESOURCE_IDS_H

#define IDI_VESK 1
/* The built-in settings block (RCDATA): the key text that unlocks the settings, and the settings.
   The launcher reads them (config/built_in_block.cpp) and vesk-pack writes them (pack/settings_block.h). */
#define IDR_BUILT_IN_KEY 9000
#define IDR_BUILT_IN_SETTINGS 8000

/* The licence notice of the launcher's version information ("LegalCopyright"); vesk-pack keeps it
   in "Comments" when a vendor's copyright takes that place (tool/build_command.cpp). */
#define VESK_LICENCE_NOTICE "Copyright (c) The Vesk authors. MIT License."

/* The runtime-not-found dialog; its link shows "Download Page", or this address when that is not set. */
#define VESK_DEFAULT_DOWNLOAD_PAGE "https://adoptium.net/"
#define IDD_RUNTIME_NOT_FOUND 201
#define IDC_RUNTIME_FOLDER 201
#define IDC_BROWSE 202
#define IDC_NOT_FOUND_MESSAGE 203
#define IDC_ERROR_ICON 204
#define IDC_DOWNLOAD_LINK 205
#define IDC_BROWSE_HINT 206

/* The Java exception dialog. */
#define IDD_JAVA_EXCEPTION 231
#define IDC_EXCEPTION_ICON 204
#define IDC_EXCEPTION_TEXT 208
#define IDC_EXCEPTION_GROUP 209
#define IDC_EXCEPTION_HEADING 210
#define IDC_EXCEPTION_INSTRUCTION 211
#define IDC_EXCEPTION_WARNING 212

#endif
