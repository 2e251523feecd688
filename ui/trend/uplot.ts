// The one way in to the chart component: the page's language is settled before it loads.
import "./pageLanguage";
import uPlot from "uplot";
import "uplot/dist/uPlot.min.css";

export default uPlot;
