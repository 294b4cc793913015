# The two entry points of the project (see README.md), and the Debian package.
.PHONY: run test package bootstrap

bootstrap:
	@scripts/bootstrap

# make run PAGES=dev: the pages from Vite's development server (see scripts/run).
run: bootstrap
	@scripts/run

test: bootstrap
	@scripts/test

# A release package with SKRIVO_API_ORIGIN=https://… SKRIVO_APP_ORIGIN=https://…
package: bootstrap
	@scripts/package
