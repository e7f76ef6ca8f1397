/*
 * Passes the process arguments to pa::Application::run and returns its result.
 */
#include "pa/Application.h"

int main(int argc, char **argv) { return pa::Application::run(argc, argv); }
