// What the tests read in the test build of the page (page_test_main.mjs)
// and what they leave on its window themselves.
interface Window {
  kalvoroPage: any;
  progressSeen: number[];
  barSeen: number[];
  secondRefused: boolean;
  secondSaid: string;
}
