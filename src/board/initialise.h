// One-time start-up of the engine's global tables, and their release at exit.
#pragma once

void initialise_engine();
void release_engine_tables();
