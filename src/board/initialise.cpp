#include "board/initialise.h"

#include "platform/os_layer.h"
#include "uci/control.h"

void initialise_engine() {
    seed_random_from_time();
    engine_control.debug_log.store(0);
    engine_control.engine_initialised.store(1);
}

void release_engine_tables() {}
