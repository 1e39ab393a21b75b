/*
 * Checks the XML text of the payment messages, then the folder protocol that carries such commands
 * to an integrator and brings back the answers. The message tests work in memory, comparing what a
 * request writes and what an answer object reads. The protocol tests run a real TVexaIntegrador
 * against FakeIntegrador, which shares two temporary folders with it and answers from inside the
 * component's own waiting pauses. Time is simulated there, so time-outs of many seconds pass at
 * once and file names with a time in them can be predicted. The last tests cover folder settings
 * and the link to TVexaDFe, where neither side may keep a dead pointer.
 */
#include "VexaIntegrador.hpp"

#include "VexaDFe.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "TestSupport.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.FilesIO.hpp"
#include "qvdVFPe.hpp"
#include "qvdVFPeW.hpp"

namespace {
namespace QUORVANE_UNIDADE {

using namespace vexa;
namespace fs = std::filesystem;

namespace {

// Also the text searched for in logs and backup copies to prove that the key was masked, so it
// must not occur there for another reason.
const std::string kChave = "01234567-89AB-CDEF-0123-456789ABCDEF";

// Leaves the Integrador element open: the caller appends the body and the closing tag. The session
// number in Identificador is what ties an answer to its command.
std::string Cabecalho(int sessao, const std::string& codigo = "AP", const std::string& valor = "ok") {
  return "<Integrador><Identificador><Valor>" + std::to_string(sessao) +
         "</Valor></Identificador><IntegradorResposta><Codigo>" + codigo + "</Codigo><Valor>" + valor +
         "</Valor></IntegradorResposta>";
}

// ---------------------------------------------------------------------------
// Payment messages

TEST(VFPe, ValidatorStatusCommandHasOneConstructorAndTwoParameters) {
  TVerificarStatusValidador r;
  r.Identificador = 5;
  r.ChaveAcessoValidador = kChave;
  r.IDFila = 7;
  r.CNPJ = "11222333000181";
  // The whole text is compared, so element order counts too: the key goes into Construtor, the
  // other two values into the method's own Parametros.
  EXPECT_EQ(r.AsXMLString(),
            "<Integrador><Identificador><Valor>5</Valor></Identificador><Componente Nome=\"VFP-e\">"
            "<Metodo Nome=\"VerificarStatusValidador\"><Construtor><Parametros><Parametro>"
            "<Nome>chaveAcessoValidador</Nome><Valor>" + kChave + "</Valor></Parametro></Parametros></Construtor>"
            "<Parametros><Parametro><Nome>idFila</Nome><Valor>7</Valor></Parametro><Parametro><Nome>cnpj</Nome>"
            "<Valor>11222333000181</Valor></Parametro></Parametros></Metodo></Componente></Integrador>");
  TVerificarStatusValidadorW w(r);
  EXPECT_TRUE(w.GerarXml());
  r.CNPJ.clear();
  // A new writer is built after the field is cleared, so the result does not depend on whether the
  // first one would notice the change.
  TVerificarStatusValidadorW vazio(r);
  EXPECT_FALSE(vazio.GerarXml());  // empty value: alert, element still written
  EXPECT_NE(vazio.Gerador().ArquivoFormatoXML.find("<Nome>cnpj</Nome><Valor/>"), std::string::npos);
}

TEST(VFPe, PaymentValuesAndTheValidatorKeySetting) {
  TEnviarPagamento p;
  p.ChaveAcessoValidador = kChave;
  // A whole number shows that two decimals are padded: 1 becomes 1.00.
  p.IcmsBase = 1;
  p.ValorTotalVenda = 10.5;
  p.EmitirCupomNFCE = true;
  p.Estabelecimento = "Loja & Cia";
  std::string xml = p.AsXMLString();
  EXPECT_NE(xml.find("<Nome>ValorTotalVenda</Nome><Valor>10.50</Valor>"), std::string::npos);
  EXPECT_NE(xml.find("<Nome>IcmsBase</Nome><Valor>1.00</Valor>"), std::string::npos);
  EXPECT_NE(xml.find("<Nome>EmitirCupomNFCE</Nome><Valor>true</Valor>"), std::string::npos);
  EXPECT_NE(xml.find("<Nome>HabilitarMultiplosPagamentos</Nome><Valor>false</Valor>"), std::string::npos);
  EXPECT_NE(xml.find("<Valor>Loja &amp; Cia</Valor>"), std::string::npos);
  EXPECT_NE(xml.find("<Metodo Nome=\"EnviarPagamento\">"), std::string::npos);

  // The key selects the number format. With this constant as the access key, 10.5 is written as
  // 10,5, with a comma and no padding, instead of 10.50.
  p.ChaveAcessoValidador = CChaveValidadorFormatoGeral;
  EXPECT_NE(p.AsXMLString().find("<Nome>ValorTotalVenda</Nome><Valor>10,5</Valor>"), std::string::npos);
  // The general-format key can also be set on the request: once it equals the access key, an
  // ordinary key gives the comma format as well.
  p.ChaveValidadorFormatoGeral = kChave;
  p.ChaveAcessoValidador = kChave;
  EXPECT_NE(p.AsXMLString().find("<Valor>10,5</Valor>"), std::string::npos);

  p.CodigoMoeda = "BRL";
  p.Clear();
  EXPECT_EQ(p.ValorTotalVenda, 0);
  EXPECT_TRUE(p.ChaveAcessoValidador.empty());
  EXPECT_TRUE(p.EmitirCupomNFCE);  // switches, currency and origin survive Clear
  EXPECT_EQ(p.CodigoMoeda, "BRL");
}

TEST(VFPe, StatusAndFiscalAnswerCommands) {
  TStatusPagamento s;
  s.Identificador = 3;
  s.ChaveAcessoValidador = kChave;
  s.Parcelas = 2;
  // Tells rounding from truncation: 9.999 must give 10.00, not 9.99.
  s.ValorPagamento = 9.999;
  s.UltimosQuatroDigitos = 1234;
  std::string xml = s.AsXMLString();
  EXPECT_NE(xml.find("<Nome>Parcelas</Nome><Valor>2</Valor>"), std::string::npos);
  EXPECT_NE(xml.find("<Nome>ValorPagamento</Nome><Valor>10.00</Valor>"), std::string::npos);
  EXPECT_NE(xml.find("<Metodo Nome=\"EnviarStatusPagamento\">"), std::string::npos);

  TRespostaFiscal f;
  f.Identificador = 4;
  f.Nsu = "77";
  xml = f.AsXMLString();
  EXPECT_NE(xml.find("<Nome>Nsu</Nome><Valor>77</Valor>"), std::string::npos);
  EXPECT_NE(xml.find("<Metodo Nome=\"RespostaFiscal\">"), std::string::npos);
}

TEST(VFPe, AnswersAreReadIntoTheirFields) {
  TRespostaStatusPagamento ok;
  // Text that is not XML is taken whole as Retorno, leaves the header fields at zero and empty,
  // and is given back unchanged by AsXMLString.
  ok.SetAsXMLString("OK");
  EXPECT_EQ(ok.Retorno, "OK");
  EXPECT_EQ(ok.IntegradorResposta.Identificador, 0);
  EXPECT_EQ(ok.IntegradorResposta.Codigo, "");
  EXPECT_EQ(ok.AsXMLString(), "OK");

  TRespostaStatusPagamento r;
  // The header holds two Valor elements, 42 under Identificador and "feito" under
  // IntegradorResposta; each must reach its own field.
  r.SetAsXMLString(Cabecalho(42, "AP", "feito") + "<Resposta><retorno>123</retorno></Resposta></Integrador>");
  EXPECT_EQ(r.Retorno, "123");
  EXPECT_EQ(r.IntegradorResposta.Identificador, 42);
  EXPECT_EQ(r.IntegradorResposta.Codigo, "AP");
  EXPECT_EQ(r.IntegradorResposta.Valor, "feito");

  TRetornoRespostaFiscal f;
  f.SetAsXMLString("qualquer");
  EXPECT_EQ(f.IdRespostaFiscal, "qualquer");
  // The same object is reused, so the XML value has to replace the plain text. The upper-case tag
  // shows that the lookup ignores case.
  f.SetAsXMLString(Cabecalho(8) + "<Resposta><RETORNO>99</RETORNO></Resposta></Integrador>");
  EXPECT_EQ(f.IdRespostaFiscal, "99");

  TRespostaPagamento p;
  p.SetAsXMLString(Cabecalho(9) +
                   "<Resposta><IdPagamento>55</IdPagamento><Mensagem>aprovado</Mensagem>"
                   "<StatusPagamento>OK</StatusPagamento><retorno>r</retorno></Resposta></Integrador>");
  EXPECT_EQ(p.IDPagamento, 55);
  EXPECT_EQ(p.Mensagem, "aprovado");
  EXPECT_EQ(p.StatusPagamento, "OK");
  EXPECT_EQ(p.Retorno, "r");
  EXPECT_EQ(p.IntegradorResposta.Identificador, 9);

  TRespostaVerificarStatusValidador v;
  // There is no retorno element in this body, so Retorno must stay empty even though the other
  // fields are filled.
  v.SetAsXMLString(Cabecalho(1) +
                   "<Resposta><CodigoAutorizacao>A1</CodigoAutorizacao><Parcelas>3</Parcelas>"
                   "<ValorPagamento>12.34</ValorPagamento><idFila>7</idFila><Tipo>1</Tipo>"
                   "<UltimosQuatroDigitos>4321</UltimosQuatroDigitos></Resposta></Integrador>");
  EXPECT_EQ(v.CodigoAutorizacao, "A1");
  EXPECT_EQ(v.Parcelas, 3);
  EXPECT_DOUBLE_EQ(v.ValorPagamento, 12.34);
  EXPECT_EQ(v.IDFila, 7);
  EXPECT_EQ(v.UltimosQuatroDigitos, 4321);
  EXPECT_EQ(v.Retorno, "");
  v.SetAsXMLString("<x/>");  // a new answer clears what the last one gave
  EXPECT_EQ(v.CodigoAutorizacao, "");
  EXPECT_EQ(v.IntegradorResposta.Identificador, 0);

  TEnviarPagamento e;
  // Requests can be read back too, here without the Integrador wrapper, with a lower-case
  // identificador and a decimal comma: 10,50 becomes 10.5.
  e.SetAsXMLString("<m><identificador>12</identificador><chaveAcessoValidador>K</chaveAcessoValidador>"
                   "<Estabelecimento>E</Estabelecimento><ValorTotalVenda>10,50</ValorTotalVenda></m>");
  EXPECT_EQ(e.Identificador, 12);
  EXPECT_EQ(e.ChaveAcessoValidador, "K");
  EXPECT_EQ(e.Estabelecimento, "E");
  EXPECT_DOUBLE_EQ(e.ValorTotalVenda, 10.5);
}

// ---------------------------------------------------------------------------
// Folder protocol against a fake integrator driven by the fake clock's pauses

struct FakeIntegrador {
  // Must stay ahead of input and output, which are initialised from it in declaration order.
  testsupport::TempDir dir;
  std::string input = (dir / "in").string() + "/";
  std::string output = (dir / "out").string() + "/";
  TDateTime agora = EncodeDateTime(2026, 3, 1, 10, 0, 0);
  // Initialised from agora, so it has to be declared after it.
  TDateTime inicio = agora;
  bool silencioso = false;
  std::function<std::string(int sessao, const std::string& comando)> responder;
  std::vector<std::string> comandosVistos;  // file names the integrator saw (and, unless silent, took)
  std::vector<std::string> log;
  // Declared last so that it is destroyed first, while the clock, log and folders its callbacks
  // use still exist.
  TVexaIntegrador integrador;

  FakeIntegrador() {
    fs::create_directories(dir / "in");
    fs::create_directories(dir / "out");
    integrador.SetPastaInput(input);
    integrador.SetPastaOutput(output);
    auto& cmd = integrador.ComandoIntegrador();
    cmd.Agora = [this] { return agora; };
    // Stands in for sleeping: the clock moves by the requested time first, so whatever the
    // integrator does next happens after the pause.
    cmd.Aguardar = [this](int ms) {
      agora = IncMilliSecond(agora, ms);
      Atender();
    };
    integrador.OnGravarLog = [this](const std::string& linha, bool& tratado) {
      log.push_back(linha);
      // Records the line without claiming it, so the component still treats it as unhandled.
      tratado = false;
    };
  }

  // Simulated seconds since construction, not real running time.
  double Segundos() const { return static_cast<double>(MilliSecondsBetween(agora, inicio)) / 1000.0; }

  // Serves the commands waiting in the input folder. Only *.xml is matched, so a command still
  // being written under its .tmp name is not picked up.
  void Atender() {
    std::vector<std::string> arquivos;
    FindFiles(input + "*.xml", arquivos, true);
    for (const auto& a : arquivos) {
      std::string nome = fs::path(a).filename().string();
      // A silent integrator meets the same file on every pause, so each name is kept once, in
      // order of first appearance.
      if (std::find(comandosVistos.begin(), comandosVistos.end(), nome) == comandosVistos.end())
        comandosVistos.push_back(nome);
      if (silencioso) continue;
      std::string comando = testsupport::ReadFile(a);
      fs::remove(a);
      // Takes the session from Identificador/Valor of the command. A command without that element
      // gives no usable number, and its responder must put the right session into the answer
      // itself.
      TLeitor l;
      l.Arquivo = comando;
      l.Grupo = comando;
      l.rExtrai(1, "Identificador");
      int sessao = l.rCampo(tcInt, "Valor").AsInteger();
      testsupport::WriteFile(output + "resp-" + std::to_string(sessao) + ".xml", responder(sessao, comando));
    }
  }

  // Counts every entry, not just *.xml, so a forgotten .tmp file would show up as well.
  size_t ArquivosEm(const std::string& pasta) const {
    size_t n = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(pasta)) ++n;
    return n;
  }
};

TEST(VexaIntegrador, TypedOperationIsAnsweredBySessionNumber) {
  FakeIntegrador f;
  // A fixed session number makes the file names and the answer's header predictable.
  f.integrador.OnGetNumeroSessao = [](int32_t& n) { n = 4711; };
  std::string visto;
  f.responder = [&](int sessao, const std::string& comando) {
    visto = comando;
    return Cabecalho(sessao) + "<Resposta><retorno>pronto</retorno><idFila>7</idFila></Resposta></Integrador>";
  };
  // An answer of another session waits in the output folder and is left alone.
  testsupport::WriteFile(f.output + "outra.xml", Cabecalho(99) + "</Integrador>");

  TVerificarStatusValidador req;
  req.ChaveAcessoValidador = kChave;
  req.IDFila = 7;
  req.CNPJ = "11222333000181";
  // The call takes 4711 from the handler, stores it in req, writes the command file and waits; the
  // first pauses let the fake answer with resp-4711.xml.
  auto resp = f.integrador.VerificarStatusValidador(req);

  EXPECT_EQ(req.Identificador, 4711);
  EXPECT_EQ(f.integrador.NumeroSessao(), 4711);
  ASSERT_EQ(f.comandosVistos.size(), 1u);
  EXPECT_EQ(f.comandosVistos[0], "verificarstatusvalidador-4711.xml");
  // Holds only because the session number was written back into req before the comparison.
  EXPECT_EQ(visto, req.AsXMLString());
  EXPECT_EQ(resp->Retorno, "pronto");
  EXPECT_EQ(resp->IDFila, 7);
  EXPECT_EQ(resp->IntegradorResposta.Identificador, 4711);
  // The fake took the command and the component deleted the answer it had read, so only the
  // foreign answer remains.
  EXPECT_EQ(f.ArquivosEm(f.input), 0u);
  EXPECT_TRUE(fs::exists(f.output + "outra.xml"));
  EXPECT_FALSE(fs::exists(f.output + "resp-4711.xml"));
  EXPECT_FALSE(f.integrador.ErroTimeout());
  EXPECT_LT(f.Segundos(), 1.0);
  // The validator key never reaches the log.
  for (const auto& l : f.log) EXPECT_EQ(l.find(kChave), std::string::npos) << l;
}

TEST(VexaIntegrador, SilentIntegratorTimesOutAfterTheMinimumAndCommandsAreReplaced) {
  struct Caso {
    int timeout, timeoutComando;
    double esperado;
  };
  // A component time-out of 10 s is raised to the minimum of 25, while 30 is used as it is. The
  // zero command time-out leaves the component's setting in charge.
  for (const Caso c : {Caso{10, 0, 25}, Caso{30, 0, 30}}) {
    SCOPED_TRACE(c.esperado);
    FakeIntegrador f;
    f.silencioso = true;
    f.integrador.SetTimeout(c.timeout);
    try {
      f.integrador.ComandoIntegrador().EnviaComando(12, "Teste", "<Integrador/>", c.timeoutComando);
      FAIL() << "no time-out";
    } catch (const EComandoIntegradorException& e) {
      EXPECT_STREQ(e.what(), "Sem Resposta do Integrador");
    }
    EXPECT_TRUE(f.integrador.ErroTimeout());
    EXPECT_GE(f.Segundos(), c.esperado);
    // The half second allows for the last pause running past the limit.
    EXPECT_LT(f.Segundos(), c.esperado + 0.5);
    // Replaced about every 5 s by a file with a time suffix; none is left behind.
    ASSERT_GE(f.comandosVistos.size(), static_cast<size_t>(c.esperado / 5));
    EXPECT_EQ(f.comandosVistos[0], "teste-12.xml");
    // The suffix is the simulated time of the replacement, 10:00:05, five seconds after the start.
    EXPECT_EQ(f.comandosVistos[1], "teste-12-100005.xml");
    EXPECT_EQ(f.ArquivosEm(f.input), 0u);
    EXPECT_EQ(f.log.back(), "EComandoIntegradorException: Sem Resposta do Integrador");
  }

  FakeIntegrador g;
  g.silencioso = true;
  g.integrador.SetTimeout(10);
  // A time-out given with the command wins over the component's: 40 s here, not 10 or the minimum
  // of 25.
  EXPECT_THROW(g.integrador.ComandoIntegrador().EnviaComando(1, "x", "<a/>", 40), EComandoIntegradorException);
  EXPECT_GE(g.Segundos(), 40.0);
  EXPECT_LT(g.Segundos(), 40.5);
}

TEST(VexaIntegrador, ErrorAnswersPayloadsAndErrorGroups) {
  struct Caso {
    const char* nome;
    const char* codigo;
    const char* corpo;
    bool inteira;  // the whole answer comes back
    const char* carga;
    const char* erro;
  };
  // Code EE returns the whole answer even though it has a retorno. Otherwise the content of
  // retorno is preferred, then that of Resposta. An Erro group gives an empty result and is kept
  // in ErroResposta, and an answer with none of these comes back whole.
  const Caso casos[] = {
      {"error answer", "EE", "<Resposta><retorno>1</retorno></Resposta>", true, "", ""},
      {"retorno", "AP", "<Resposta><retorno>pronto</retorno></Resposta>", false, "pronto", ""},
      {"Resposta", "AP", "<Resposta>conteudo</Resposta>", false, "conteudo", ""},
      {"error group", "AP", "<Erro><Codigo>9</Codigo></Erro>", false, "", "<Erro><Codigo>9</Codigo></Erro>"},
      {"nothing", "AP", "<Outro/>", true, "", ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    FakeIntegrador f;
    std::string enviada;
    f.responder = [&](int, const std::string&) {  // the command here carries no session
      enviada = Cabecalho(5, c.codigo, "v") + c.corpo + "</Integrador>";
      // The added line breaks must be gone from the result and from UltimaResposta, which are
      // compared with the bare text.
      return "\n" + enviada + "\n";
    };
    std::string r;
    // An error answer is an ordinary result here, not an exception.
    ASSERT_NO_THROW(r = f.integrador.ComandoIntegrador().EnviaComando(5, "Cmd", "<Integrador/>", 0));
    EXPECT_EQ(r, c.inteira ? enviada : std::string(c.carga));
    EXPECT_EQ(f.integrador.ErroResposta(), c.erro);
    EXPECT_EQ(f.integrador.UltimaResposta(), enviada);
    EXPECT_EQ(f.integrador.ComandoIntegrador().IntegradorResposta().Codigo, c.codigo);
  }
}

TEST(VexaIntegrador, GenericCommand) {
  FakeIntegrador f;
  f.integrador.OnGetNumeroSessao = [](int32_t& n) { n = 321; };
  std::string visto;
  f.responder = [&](int sessao, const std::string& comando) {
    visto = comando;
    // The literal puts a backslash and a quote before the a; both are stripped from the result.
    // The rest is split at each bar, and the empty piece between the two bars is kept.
    return Cabecalho(sessao) + "<Resposta><retorno>\\\"a|b||c</retorno></Resposta></Integrador>";
  };

  // Without a method name nothing is written.
  try {
    f.integrador.Enviar();
    FAIL() << "no exception";
  } catch (const EIntegradorException& e) {
    EXPECT_STREQ(e.what(), "NomeMetodo não definido");
  }
  EXPECT_TRUE(f.comandosVistos.empty());
  EXPECT_EQ(f.ArquivosEm(f.input), 0u);

  f.integrador.Clear();
  // The second argument set to true puts an H before the method name.
  f.integrador.SetNomeMetodo("Enviar", true);
  EXPECT_EQ(f.integrador.NomeMetodo(), "HEnviar");
  f.integrador.SetNomeMetodo("Enviar", false);
  EXPECT_EQ(f.integrador.NomeMetodo(), "Enviar");
  f.integrador.NomeComponente = "MF-e";
  // Each entry is name=value. Plain values are escaped, while a value that is already a CDATA
  // section is written untouched.
  f.integrador.Parametros = {"dados=<x>&", "xml=<![CDATA[<a/>]]>"};
  EXPECT_EQ(f.integrador.Enviar(), "a|b||c");
  EXPECT_EQ(f.integrador.Respostas, (std::vector<std::string>{"a", "b", "", "c"}));
  // numeroSessao is added by the component ahead of the caller's own parameters.
  EXPECT_EQ(visto,
            "<Integrador><Identificador><Valor>321</Valor></Identificador><Componente Nome=\"MF-e\">"
            "<Metodo Nome=\"Enviar\"><Parametros><Parametro><Nome>numeroSessao</Nome><Valor>321</Valor></Parametro>"
            "<Parametro><Nome>dados</Nome><Valor>&lt;x&gt;&amp;</Valor></Parametro>"
            "<Parametro><Nome>xml</Nome><Valor><![CDATA[<a/>]]></Valor></Parametro></Parametros></Metodo>"
            "</Componente></Integrador>");
  ASSERT_EQ(f.comandosVistos.size(), 1u);
  // Generic commands carry date and time in the name, here 2026-03-01 10:00:00, followed by the
  // session.
  EXPECT_EQ(f.comandosVistos[0], "enviar-20260301100000-321.xml");

  f.integrador.OnGetNumeroSessao = [](int32_t& n) { n = 322; };
  f.comandosVistos.clear();
  f.responder = [&](int sessao, const std::string& comando) {
    visto = comando;
    return Cabecalho(sessao) + "<Resposta><retorno>1</retorno></Resposta></Integrador>";
  };
  // 77 is the session being asked about and travels as the parameter; the handler's 322 is the
  // number for this command itself.
  EXPECT_EQ(f.integrador.ConsultarNumeroSessaoIntegrador(77), "1");
  EXPECT_NE(visto.find("<Componente Nome=\"ConsultaNumeroSessao\"><Metodo Nome=\"numeroSessao\"><Parametros>"
                       "<Parametro><Nome>numeroSessao</Nome><Valor>77</Valor></Parametro></Parametros>"),
            std::string::npos);
}

TEST(VexaIntegrador, SessionNumbersBackupsAndLogFile) {
  TVexaIntegrador i;
  // The generated numbers are not fixed, so repeated draws sample the allowed range of 0 to
  // 999998.
  for (int k = 0; k < 50; ++k) {
    int32_t n = i.GerarNumeroSessao();
    EXPECT_GE(n, 0);
    EXPECT_LE(n, 999998);
  }
  i.OnGetNumeroSessao = [](int32_t& n) { n = -3; };  // not taken
  EXPECT_GE(i.GerarNumeroSessao(), 0);

  FakeIntegrador f;
  f.integrador.OnGetNumeroSessao = [](int32_t& n) { n = 55; };
  f.responder = [](int sessao, const std::string&) {
    return Cabecalho(sessao) + "<Resposta><retorno>0</retorno></Resposta></Integrador>";
  };
  TEnviarPagamento p;
  p.ChaveAcessoValidador = kChave;
  p.ValorTotalVenda = 1;
  f.integrador.EnviarPagamento(p);
  EXPECT_FALSE(fs::exists(f.dir / "bak"));  // no copies without a backup folder

  f.integrador.SetPastaBackup((f.dir / "bak").string());
  f.integrador.ArqLOG = (f.dir / "log.txt").string();
  // Removes the fixture's handler so that the lines go to ArqLOG.
  f.integrador.OnGravarLog = nullptr;
  auto resp = f.integrador.EnviarPagamento(p);
  EXPECT_EQ(resp->Retorno, "0");
  // The day folder is named after the simulated date.
  const fs::path dia = f.dir / "bak" / "20260301";
  std::string copia = testsupport::ReadFile(dia / "enviarpagamento-55.xml");
  // The key is replaced by asterisks in the copy, which must also be unreadable for other users of
  // the system.
  EXPECT_NE(copia.find("<Valor>****</Valor>"), std::string::npos);
  EXPECT_EQ(copia.find(kChave), std::string::npos);
  EXPECT_EQ(fs::status(dia / "enviarpagamento-55.xml").permissions() & fs::perms::others_read, fs::perms::none);
  EXPECT_TRUE(fs::exists(dia / "EnviarPagamento-resposta-55.xml"));
  std::string log = testsupport::ReadFile(f.dir / "log.txt");
  // rfind from position 0 is a prefix test. The seconds still read 00 because the pauses so far
  // add up to less than one second.
  EXPECT_EQ(log.rfind("01/03/26 10:00:00:", 0), 0u) << log;
  // The command is first created as .tmp, which keeps a half-written file away from a reader
  // looking for *.xml.
  EXPECT_NE(log.find(" - Criando arquivo: " + f.input + "enviarpagamento-55.tmp\r\n"), std::string::npos);
  EXPECT_EQ(log.find(kChave), std::string::npos);

  // A handler that takes the lines keeps them out of the file.
  f.integrador.OnGravarLog = [](const std::string&, bool& tratado) { tratado = true; };
  const auto tamanho = fs::file_size(f.dir / "log.txt");
  f.integrador.EnviarPagamento(p);
  EXPECT_EQ(fs::file_size(f.dir / "log.txt"), tamanho);
}

TEST(VexaIntegrador, FoldersEndInASeparatorAndCommandFilesNeedTheirFolder) {
  TVexaIntegrador i;
  // Surrounding blanks are trimmed and the separator is added. An empty folder stays empty, since
  // a lone separator would mean the root folder.
  i.SetPastaInput("  /tmp/a ");
  EXPECT_EQ(i.PastaInput(), "/tmp/a/");
  i.SetPastaOutput("");
  EXPECT_EQ(i.PastaOutput(), "");

  testsupport::TempDir dir;
  // A missing input folder is not created: the command fails while writing its .tmp file, before
  // any waiting. The exception type is the same as for a time-out, so ErroTimeout is what tells
  // the two apart.
  i.SetPastaInput((dir / "missing").string());
  try {
    i.ComandoIntegrador().EnviaComando(1, "X", "<a/>", 0);
    FAIL() << "no exception";
  } catch (const EComandoIntegradorException& e) {
    EXPECT_EQ(std::string(e.what()), "Erro ao criar o arquivo: " + (dir / "missing").string() + "/x-1.tmp");
  }
  EXPECT_FALSE(i.ErroTimeout());
}

TEST(VexaIntegrador, LinkedToTheDocumentComponentUntilDestroyed) {
  TVexaDFe dfe;
  EXPECT_EQ(dfe.Integrador(), nullptr);
  TVexaIntegrador fixo;
  {
    // Destroyed at the end of this block while still linked, so the document component has to be
    // told to drop its pointer.
    auto temporario = std::make_unique<TVexaIntegrador>();
    dfe.SetIntegrador(temporario.get());
    EXPECT_EQ(dfe.Integrador(), temporario.get());
  }
  EXPECT_EQ(dfe.Integrador(), nullptr);
  dfe.SetIntegrador(&fixo);
  // Linking the same integrator twice must leave a single link, which one call with nullptr
  // undoes.
  dfe.SetIntegrador(&fixo);
  EXPECT_EQ(dfe.Integrador(), &fixo);
  dfe.SetIntegrador(nullptr);
  EXPECT_EQ(dfe.Integrador(), nullptr);
  {
    TVexaDFe outro;  // a component destroyed first leaves the integrator usable
    outro.SetIntegrador(&fixo);
  }
  // Uses the integrator after its linked component is gone, and checks that the session number is
  // zero after Clear.
  fixo.Clear();
  EXPECT_EQ(fixo.NumeroSessao(), 0);
}

}  // namespace

}  // namespace QUORVANE_UNIDADE
}  // namespace
