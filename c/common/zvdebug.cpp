// zvdebug: not yet written
