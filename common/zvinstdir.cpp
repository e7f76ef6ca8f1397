// zvinstdir: not yet written
