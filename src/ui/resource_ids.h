/* Resource numbers shared by the resource script and the code. */
#ifndef VESK_RESOURCE_IDS_H
#define VESK_RESOURCE_IDS_H

#define IDI_VESK 1
#define IDR_BUILT_IN_KEY 9000
#define IDR_BUILT_IN_SETTINGS 8000

#endif
