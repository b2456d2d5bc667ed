# Placeholder: install rules grow with the package work.
