// uxml2: not yet written
