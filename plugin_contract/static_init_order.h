#pragma once

// The contract's load-time objects live in different sources of one static library,
// so their construction order would otherwise follow the linker's choice. Exit-time
// clean-ups run in the reverse order of construction.
#if defined(__GNUC__)
#define LUMO_INIT_ORDER(priority) __attribute__((init_priority(priority)))
#else
#define LUMO_INIT_ORDER(priority)
#endif

#define LUMO_INIT_DEFAULT_RIGHT 1001
#define LUMO_INIT_MANAGER_TABLE 1002
