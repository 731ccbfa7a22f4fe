#include "uci/go_command.h"

#include "platform/os_layer.h"
#include "uci/control.h"
#include "uci/output.h"

void handle_go(std::string_view) {}

void handle_stop() {
    if (engine_control.engine_state.load() == ENGINE_THINKING) {
        engine_control.stop_requested.store(1);
        do {
            sleep_one_ms();
        } while (engine_control.engine_state.load() != ENGINE_WAITING);
        return;
    }
    send_info_string("ERROR - I can't stop because I'm not thinking!");
    send_state_report("After Stop");
}
