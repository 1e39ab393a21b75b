// The Conam family: the Reg20Item writer (golden records from a table of invoices and
// the layout's rules), the reader (the RPS in the writer's layout, the batch-query
// records, INI text of both kinds), writer and reader as inverses (XML and INI); the
// provider over the recording transport (golden requests of every operation in both
// environments, the batch's period, tax-regime group and totals, the checks before
// sending, the canned answers, values that hold "&", the password kept out of saved
// files); the factory and the embedded catalogue.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Conam.GravarXml.hpp"
#include "Conam.LerXml.hpp"
#include "Conam.Provider.hpp"
#include "FamiliasTesteSupport.hpp"
#include "GoldenFamiliasSupport.hpp"
#include "TestSupport.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXWebservices.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// Starting options for the scenarios in these tests, production unless told otherwise. They come
// back by value, so a test can change the user, password, version or addresses on its own copy
// before it builds the Cenario.
OpcoesCenario Conam(bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = "Conam";
  o.Producao = Producao;
  return o;
}

// Throws when the factory handed out some other class, so the test stops with a readable message
// instead of using a null pointer. The reference points into the scenario's component and must not
// outlive s.
TVexaNFSeProviderConam& Provedor(Cenario& s) {
  auto* p = dynamic_cast<TVexaNFSeProviderConam*>(s.c.Provider().get());
  if (!p) throw std::logic_error("sem provedor Conam");
  return *p;
}

// The text of the element at the path below the root (local names); "(ausente)" when a
// step is missing.
std::string Valor(const std::string& Xml, const std::vector<std::string>& Caminho) {
  // The document lives only inside this call, which is why the text is returned as a copy and no
  // node is handed out.
  TVexaXmlDocument d;
  d.LoadFromXml(Xml);
  const TVexaXmlNode* n = d.Root();
  // Once a step is missing n stays null and the remaining names are passed over. An empty path
  // leaves n at the root and gives the root's own text.
  for (const std::string& nome : Caminho) n = n ? n->Childrens().FindAnyNs(nome) : nullptr;
  // An element that is there but empty gives "", so callers can tell "written without a value"
  // from "not written". The layout uses both: DiscrDed is written empty, while Reg30 without taxes
  // is left out.
  return n ? n->Content() : "(ausente)";
}

// True for an element that exists but is empty; it tests for presence, not for content.
bool Tem(const std::string& Xml, const std::vector<std::string>& Caminho) { return Valor(Xml, Caminho) != "(ausente)"; }

// An invoice with the taker's and the provider's addresses and contact filled.
TNFSe& Nota(Cenario& s, const std::string& Numero = "10") {
  // The note is added to the scenario's list and the reference points into it, so changes made
  // through it afterwards are what Gerar and Emitir see. Each call adds one more note.
  TNFSe& n = s.NovaNota(Numero);
  n.DataEmissaoRps = EncodeDate(2024, 3, 15);
  // The CRLF is there on purpose: the writer must turn it into two backslashes and the reader must
  // turn those back into CRLF.
  n.Servico.Discriminacao = "Corte de cabelo\r\nEscova";
  n.Servico.Valores.ValorIss = 5;
  n.Tomador.Endereco.TipoLogradouro = "RUA";
  n.Tomador.Endereco.Complemento = "SALA 2";
  n.Tomador.Endereco.xMunicipio = "Sao Paulo";
  // Punctuation is left in the postal code and the telephone so the tests show the writer taking
  // it out: CepTom comes out as 01001000 and Telefone as 33334444, without the area code.
  n.Tomador.Endereco.CEP = "01001-000";
  n.Tomador.Contato.Telefone = "(11) 3333-4444";
  n.Tomador.Contato.Email = "cliente@example.com";
  n.Tomador.IdentificacaoTomador.InscricaoMunicipal = "778899";
  // The provider's address differs from the taker's in each part set here, so a value taken from
  // the wrong party shows up in the golden records.
  auto& pe = n.Prestador.Endereco;
  pe.TipoLogradouro = "AV";
  pe.Endereco = "AV DAS FLORES";
  pe.Numero = "200";
  pe.Complemento = "LOJA 3";
  pe.Bairro = "JARDIM";
  pe.xMunicipio = "Taboao da Serra";
  pe.UF = "SP";
  pe.CEP = "06750-000";
  return n;
}

// Indice is the zero-based position in the list. Without the XML declaration and the outer blanks,
// two results can be compared as plain text and joined into one golden table.
std::string Gerar(Cenario& s, int Indice = 0) {
  return RemoverDeclaracaoXML(Trim(s.c.NotasFiscais().Items(Indice)->GerarXML()));
}

// Reads Xml into n through the family's reader; the kind read.
TtpXML Ler(Cenario& s, const std::string& Xml, TNFSe& n) {
  TtpXML tipo = txmlRPS;
  std::string tratado;
  // A false result is recorded as a failure but does not stop the test, and an exception passes
  // straight through. AnswerRecordFieldRules relies on the latter for a date that cannot be read.
  EXPECT_TRUE(s.c.Provider()->LerXML(Xml, n, tipo, tratado));
  return tipo;
}

// The ways the writer's invoices differ, one per golden record.
struct CasoNota {
  const char* nome;
  // Runs after Nota has filled the invoice, so a row states just what differs from that invoice.
  std::function<void(TNFSe&)> mudar;
};

// Three tests go through this table: the golden records, the XML round trip and the INI round
// trip. A new row therefore changes conam_reg20item.txt and must also come back unchanged from
// both round trips. The order of the rows is the order of the records in the golden file.
const std::vector<CasoNota>& CasosNota() {
  static const std::vector<CasoNota> casos = {
      {"documento", [](TNFSe&) {}},
      {"cupom", [](TNFSe& n) { n.IdentificacaoRps.Tipo = trCupom; }},
      {"serie vazia", [](TNFSe& n) { n.IdentificacaoRps.Serie = ""; }},
      {"iss retido",
       [](TNFSe& n) {
         // A withheld ISS lives in ValorIssRetido with ValorIss at zero, the same split the reader
         // makes. With the 5 left in ValorIss the invoice would state the tax as both due and
         // withheld.
         n.Servico.Valores.IssRetido = stRetencao;
         n.Servico.Valores.ValorIssRetido = 5;
         n.Servico.Valores.ValorIss = 0;
         n.Servico.Valores.ValorDeducoes = 10.25;
         // The deduction text gets a line break too, so the break mark is tried in a second
         // element besides the service description.
         n.Servico.Valores.JustificativaDeducao = "Material\r\naplicado";
       }},
      {"consumidor", [](TNFSe& n) { n.Tomador.IdentificacaoTomador.CpfCnpj = " CONSUMIDOR "; }},
      {"exterior", [](TNFSe& n) { n.Tomador.IdentificacaoTomador.CpfCnpj = "EXTERIOR"; }},
      {"consumidor em minusculas", [](TNFSe& n) { n.Tomador.IdentificacaoTomador.CpfCnpj = "consumidor"; }},
      {"municipio com apostrofo", [](TNFSe& n) { n.Tomador.Endereco.xMunicipio = "Pau d'Alho"; }},
      {"telefone de 11 digitos", [](TNFSe& n) { n.Tomador.Contato.Telefone = "(11) 98765-4321"; }},
      {"local do prestador", [](TNFSe& n) { n.LogradouLocalPrestacaoServico = llpPrestador; }},
      // The rows themselves say the service is at the provider's, whatever the streets.
      {"local do prestador na rua do tomador",
       [](TNFSe& n) {
         n.LogradouLocalPrestacaoServico = llpPrestador;
         n.Prestador.Endereco.Endereco = n.Tomador.Endereco.Endereco;
       }},
      {"tres emails",
       [](TNFSe& n) {
         // Three list entries in one invoice. LayoutRules covers the case of one, which goes to
         // Email2 and leaves Email3 out.
         for (const char* e : {"a@example.com", "b@example.com", "c@example.com"}) n.email.New()->emailCC = e;
       }},
      {"reg30 so ir",
       [](TNFSe& n) {
         // IR has a rate and a value, while PIS below has a value and no rate. A tax needs its
         // rate to enter Reg30, so IR is the one item expected here.
         n.Servico.Valores.AliquotaIr = 1.5;
         n.Servico.Valores.ValorIr = 1.5;
         n.Servico.Valores.ValorPis = 0.65;
       }},
      {"reg30 completo",
       [](TNFSe& n) {
         auto& v = n.Servico.Valores;
         // With a rate for each of the five taxes the group is as long as this table makes it. The
         // order of the assignments has no effect on the order of the items, which the layout
         // sets.
         v.AliquotaPis = 0.65, v.ValorPis = 0.65, v.AliquotaCofins = 3, v.ValorCofins = 3;
         v.AliquotaCsll = 1, v.ValorCsll = 1, v.AliquotaInss = 11, v.ValorInss = 11, v.AliquotaIr = 1.5;
         v.ValorIr = 1.5;
       }},
      {"aliquotas zero",
       [](TNFSe& n) {
         // Values without rates: no tax qualifies, so the whole Reg30 element is left out instead
         // of being written empty.
         auto& v = n.Servico.Valores;
         v.ValorPis = 0.65, v.ValorCofins = 3, v.ValorCsll = 1, v.ValorInss = 11, v.ValorIr = 1.5;
       }},
  };
  return casos;
}

// ---- Canned answers of the service

std::string Mensagem(const std::string& Id, const std::string& Descricao) {
  // Both arguments go in as they are, without escaping, so a caller must pass text that is already
  // valid inside XML. Whether a message counts as error, alert or neither depends on the Id; Type
  // is "1" in each of them.
  return "<Message><Id>" + Id + "</Id><Type>1</Type><Description>" + Descricao + "</Description></Message>";
}

// The default namespace stands on the outer element and the content inherits it. That matters when
// a record is cut out of the answer to be saved: it has to declare the namespace itself. Conteudo
// is put in raw, so it may hold elements, or text the caller has already escaped.
std::string Resposta(const std::string& Operacao, const std::string& Elemento, const std::string& Conteudo) {
  return "<ws_nfe." + Operacao + "Response xmlns=\"NFe\"><" + Elemento + ">" + Conteudo + "</" + Elemento +
         "></ws_nfe." + Operacao + "Response>";
}

// A record of the batch-query answer.
std::string RegistroNFSe(const std::string& NumRps, const std::string& NumNf, const std::string& Resto = "") {
  // Tests change this record by replacing exact pieces of its text, such as
  // <VlIssRet>0,00</VlIssRet>. If a value or a tag is edited here, those replacements find nothing
  // and change nothing, so look for the piece in the tests first. Issue date and RPS date are a
  // day apart so that a mix-up shows. Resto is added as the last children of the record.
  return "<Reg20Item><NumNf>" + NumNf + "</NumNf><SerNf>E</SerNf><SitNf>1</SitNf><DtEmi>15/03/2024</DtEmi>"
         "<DtEmiRps>14/03/2024</DtEmiRps><DtHrGerNf>15/03/2024 10:20:30</DtHrGerNf><NumRps>" +
         NumRps +
         "</NumRps><SerRps>A</SerRps><CodVernf>ABC123</CodVernf><TipoTribPre>SN</TipoTribPre>"
         "<DtAdeSN>01/01/2020</DtAdeSN><RazSocPre>EMPRESA TESTE</RazSocPre><CpfCnpjPre>11222333000181</CpfCnpjPre>"
         "<CodCadBic>12345</CodCadBic><LogPre>AV DAS FLORES</LogPre><MunPre>TABOAO DA SERRA</MunPre>"
         "<SiglaUFPre>SP</SiglaUFPre><DiscrSrv>Corte\\\\Escova</DiscrSrv><CodSrv>06.01</CodSrv>"
         "<VlNFS>100,00</VlNFS><VlBasCalc>100,00</VlBasCalc><AlqIss>2,00</AlqIss><VlIss>2,00</VlIss>"
         "<VlIssRet>0,00</VlIssRet><VlDed>0,00</VlDed><RazSocTom>CLIENTE TESTE</RazSocTom>"
         "<CpfCnpjTom>12345678909</CpfCnpjTom><LogTom>RUA A</LogTom><MunTom>SAO PAULO</MunTom>"
         "<SiglaUFTom>SP</SiglaUFTom>" +
         Resto + "</Reg20Item>";
}

// Wraps the content as the answer of the batch query; the tests supply Messages, XML_Notas or
// both.
std::string RespostaLote(const std::string& Conteudo) {
  return Resposta("CONSULTANOTASPROTOCOLO", "Sdt_consultanotasprotocoloout", Conteudo);
}

// Fills the fields that are checked before sending, so the request goes out. The default amount
// has a single decimal to show that it is padded to two, as 1234.50.
void Cancelar(Cenario& s, double Valor = 1234.5) {
  TInfCancelamento inf;
  inf.NumeroNFSe = "321";
  inf.SerieNFSe = "E";
  inf.NumeroRps = 10;
  inf.SerieRps = "A";
  inf.ValorNFSe = Valor;
  inf.MotCancelamento = "Emitida por engano";
  s.c.CancelarNFSe(inf);
}

// A complete query that passes the checks before sending. March is chosen because its month has
// one digit, and the message must carry it as 3 and not 03.
TInfConsultaLinkNFSe InfLink() {
  TInfConsultaLinkNFSe inf;
  inf.Competencia = EncodeDate(2024, 3, 1);
  inf.NumeroNFSe = "321";
  inf.SerieNFSe = "E";
  inf.NumeroRps = 10;
  inf.SerieRps = "A";
  return inf;
}

// The operations of the family, each with an answer holding one error message.
struct OperacaoConam {
  // Goes into trace messages and into the headings of the golden requests, so renaming an
  // operation changes that golden file.
  const char* nome;
  std::function<void(Cenario&)> executar;
  // Gives the response through its base class, so one loop can look at errors, the success flag
  // and the sent message for each kind of operation.
  std::function<TNFSeWebserviceResponse&(Cenario&)> resposta;
  // operacao is used for the request element, the end of the SOAPAction header and the response
  // element. An empty elementoResposta marks the operation whose answer comes as escaped XML text
  // inside Xml_saida instead of as elements.
  std::string operacao, elementoResposta;
  std::vector<std::string> caminhoMensagem;  // below soapenv:Body
};

// The golden requests, the login checks, the ampersand test and the password test all loop over
// this table, so an operation added here is covered by the four of them. The order matters to the
// golden file and to the password test, which looks at the last request sent.
const std::vector<OperacaoConam>& Operacoes() {
  static const std::vector<OperacaoConam> ops = {
      {"lote",
       [](Cenario& s) {
         // The batch needs a note to send and creates it here. It is the one operation that adds a
         // note, which the login test uses to recognise it.
         Nota(s, "10");
         s.c.Emitir("1", meLoteAssincrono, false);
       },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().Emite(); }, "PROCESSARPS",
       "Sdt_processarpsout", {"ws_nfe.PROCESSARPS", "Sdt_processarpsin"}},
      {"situacao", [](Cenario& s) { s.c.ConsultarSituacao("P-77"); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaSituacao(); },
       "CONSULTAPROTOCOLO", "Sdt_consultaprotocoloout", {"ws_nfe.CONSULTAPROTOCOLO", "Sdt_consultaprotocoloin"}},
      {"consulta do lote", [](Cenario& s) { s.c.ConsultarLoteRps("P-77"); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaLoteRps(); },
       "CONSULTANOTASPROTOCOLO", "Sdt_consultanotasprotocoloout",
       {"ws_nfe.CONSULTANOTASPROTOCOLO", "Sdt_consultanotasprotocoloin"}},
      {"link", [](Cenario& s) { s.c.ConsultarLinkNFSe(InfLink()); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaLinkNFSe(); },
       "IMPRESSAOLINKNFSE", "", {}},
      {"cancelamento", [](Cenario& s) { Cancelar(s); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().CancelaNFSe(); },
       "CANCELANOTAELETRONICA", "Sdt_retornocancelanfe", {"ws_nfe.CANCELANOTAELETRONICA", "Sdt_cancelanfe"}},
  };
  return ops;
}

// An answer of the operation holding the messages given.
std::string RespostaCom(const OperacaoConam& op, const std::string& Mensagens) {
  // The link answer is an XML document escaped into the text of Xml_saida, so its messages are
  // built first and escaped as a whole. It also says Sucesso false, which keeps it a refusal even
  // when its message is OK.
  if (op.elementoResposta.empty())
    return Resposta(op.operacao, "Xml_saida",
                    EscaparTextoXml("<SDT_IMPRESSAO_OUT><Sucesso>false</Sucesso><Messages>" + Mensagens +
                                    "</Messages></SDT_IMPRESSAO_OUT>"));
  // The other operations carry Messages as real child elements, with no second layer of escaping.
  return Resposta(op.operacao, op.elementoResposta, "<Messages>" + Mensagens + "</Messages>");
}

// The message the operation sent: the link's decoded from Xml_entrada, the others' as
// they stand in the operation's element (empty when the body does not hold AMensagem
// there as it is).
std::string MensagemEnviada(const Cenario& s, const OperacaoConam& op, const std::string& AMensagem) {
  // The link's message travels as text in Xml_entrada, so reading that text undoes one level of
  // escaping and gives the message itself.
  if (op.caminhoMensagem.empty())
    return TextoEm(s.Ultima().Body, {"Body", "ws_nfe.IMPRESSAOLINKNFSE", "Xml_entrada"});
  // The match is strict: the message must follow the opening tag at once and be followed at once
  // by the closing tag. A blank, a prefix or an escaped character put in between makes the result
  // empty.
  const std::string elemento = "<nfe:ws_nfe." + op.operacao + ">";
  return s.Ultima().Body.find(elemento + AMensagem + "</nfe:ws_nfe.") != std::string::npos ? AMensagem
                                                                                             : std::string();
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Writer

TEST(ConamWriter, GoldenRecordsFromATableOfInvoices) {
  // The records are gathered into one text and compared once at the end, so a single golden file
  // holds the whole table and one change of layout shows its effect on each case.
  std::string tabela;
  for (const CasoNota& k : CasosNota()) {
    SCOPED_TRACE(k.nome);
    // Each row gets a scenario of its own, so the record is at index 0 and no setting or note is
    // left over from the row before.
    Cenario s(Conam());
    k.mudar(Nota(s));
    // The heading line separates the records and names the row in the golden file, which makes a
    // difference easy to trace back.
    tabela += std::string("=== ") + k.nome + "\n" + Gerar(s) + "\n\n";
  }
  ConferirGolden("conam_reg20item.txt", tabela);
}

TEST(ConamWriter, LayoutRules) {
  // Each row makes one change to the standard invoice and checks one element. An esperado of ""
  // means written but empty, and "(ausente)" means not written.
  struct Caso {
    const char* nome;
    std::function<void(TNFSe&)> mudar;
    std::vector<std::string> caminho;
    std::string esperado;
  };
  // Examples of the rules: telephone (11) 98765-4321 gives 87654321, its last eight digits. São
  // João d'Aliança gives SAO JOAO D ALIANCA, with capitals, no accents and a blank for the
  // apostrophe. For CONSUMIDOR the town comes from the provider, the postal code is eight zeros,
  // and telephone and registration are empty. EXTERIOR puts EX as the state and EXTERIOR as the
  // town but keeps the telephone.
  const std::vector<Caso> casos = {
      {"rps", [](TNFSe&) {}, {"TipoNFS"}, "RPS"},
      {"cupom", [](TNFSe& n) { n.IdentificacaoRps.Tipo = trCupom; }, {"TipoNFS"}, "RPC"},
      {"serie vazia", [](TNFSe& n) { n.IdentificacaoRps.Serie = ""; }, {"SerRps"}, "001"},
      {"data do rps", [](TNFSe&) {}, {"DtEmi"}, "15/03/2024"},
      {"sem data do rps", [](TNFSe& n) { n.DataEmissaoRps = 0; }, {"DtEmi"}, "15/03/2024"},
      {"valor com virgula", [](TNFSe& n) { n.Servico.Valores.ValorServicos = 1500.5; }, {"VlNFS"}, "1500,50"},
      {"nao retido", [](TNFSe& n) { n.Servico.Valores.IssRetido = stNormal; }, {"RetFonte"}, "NAO"},
      {"devido fora", [](TNFSe& n) { n.Servico.Valores.IssRetido = stDevidoForaMunicipioNaoRetido; }, {"RetFonte"},
       "NAO"},
      {"retido fora", [](TNFSe& n) { n.Servico.Valores.IssRetido = stRetidoForaMunicipio; }, {"RetFonte"}, "SIM"},
      {"substituicao", [](TNFSe& n) { n.Servico.Valores.IssRetido = stSubstituicao; }, {"RetFonte"}, "SIM"},
      {"quebra de linha", [](TNFSe&) {}, {"DiscrSrv"}, "Corte de cabelo\\\\Escova"},
      {"documento com pontuacao", [](TNFSe& n) { n.Tomador.IdentificacaoTomador.CpfCnpj = " 123.456.789-09 "; },
       {"CpfCnpTom"}, "12345678909"},
      {"cep do tomador", [](TNFSe&) {}, {"CepTom"}, "01001000"},
      {"municipio do tomador", [](TNFSe&) {}, {"MunTom"}, "SAO PAULO"},
      {"apostrofo", [](TNFSe& n) { n.Tomador.Endereco.xMunicipio = "Pau d'Alho"; }, {"MunTom"}, "PAU D ALHO"},
      {"acentos", [](TNFSe& n) { n.Tomador.Endereco.xMunicipio = "Taboão da Serra"; }, {"MunTom"}, "TABOAO DA SERRA"},
      {"acentos minusculos e maiusculos", [](TNFSe& n) { n.Tomador.Endereco.xMunicipio = "São João d'Aliança"; },
       {"MunTom"}, "SAO JOAO D ALIANCA"},
      {"telefone", [](TNFSe& n) { n.Tomador.Contato.Telefone = "(11) 98765-4321"; }, {"Telefone"}, "87654321"},
      {"consumidor: municipio", [](TNFSe& n) { n.Tomador.IdentificacaoTomador.CpfCnpj = "CONSUMIDOR"; }, {"MunTom"},
       "TABOAO DA SERRA"},
      {"consumidor: cep", [](TNFSe& n) { n.Tomador.IdentificacaoTomador.CpfCnpj = "CONSUMIDOR"; }, {"CepTom"},
       "00000000"},
      {"consumidor: telefone", [](TNFSe& n) { n.Tomador.IdentificacaoTomador.CpfCnpj = "CONSUMIDOR"; },
       {"Telefone"}, ""},
      {"consumidor: inscricao", [](TNFSe& n) { n.Tomador.IdentificacaoTomador.CpfCnpj = "CONSUMIDOR"; },
       {"InscricaoMunicipal"}, ""},
      {"consumidor minusculo", [](TNFSe& n) { n.Tomador.IdentificacaoTomador.CpfCnpj = "consumidor"; },
       {"CpfCnpTom"}, ""},
      {"exterior: uf", [](TNFSe& n) { n.Tomador.IdentificacaoTomador.CpfCnpj = "EXTERIOR"; }, {"SiglaUFTom"}, "EX"},
      {"exterior: municipio", [](TNFSe& n) { n.Tomador.IdentificacaoTomador.CpfCnpj = "EXTERIOR"; }, {"MunTom"},
       "EXTERIOR"},
      {"exterior: telefone", [](TNFSe& n) { n.Tomador.IdentificacaoTomador.CpfCnpj = "EXTERIOR"; }, {"Telefone"},
       "33334444"},
      {"local do prestador", [](TNFSe& n) { n.LogradouLocalPrestacaoServico = llpPrestador; }, {"CepLocPre"},
       "06750-000"},
      {"local do tomador", [](TNFSe&) {}, {"LogLocPre"}, "(ausente)"},
      {"um email na lista", [](TNFSe& n) { n.email.New()->emailCC = "x@example.com"; }, {"Email2"},
       "x@example.com"},
      {"um email: sem Email3", [](TNFSe& n) { n.email.New()->emailCC = "x@example.com"; }, {"Email3"}, "(ausente)"},
      {"so ir", [](TNFSe& n) { n.Servico.Valores.AliquotaIr = 1.5, n.Servico.Valores.ValorIr = 3; },
       {"Reg30", "Reg30Item", "TributoSigla"}, "IR"},
      {"aliquotas zero", [](TNFSe& n) { n.Servico.Valores.ValorIr = 3; }, {"Reg30"}, "(ausente)"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(Conam());
    k.mudar(Nota(s));
    // The text is parsed before comparing, so the expected values are written unescaped and do not
    // depend on where the element stands in the record.
    EXPECT_EQ(Valor(Gerar(s), k.caminho), k.esperado);
  }
}

TEST(ConamWriter, Reg30KeepsTheLayoutOrderAndEveryEmptyValueIsAnAlert) {
  Cenario s(Conam());
  TNFSe& n = Nota(s);
  auto& v = n.Servico.Valores;
  // The rates are given as IR, PIS, INSS and expected as PIS, INSS, IR: the order comes from the
  // layout. Only rates are set here, which is enough to bring a tax into the group.
  v.AliquotaIr = 1.5, v.AliquotaPis = 0.65, v.AliquotaInss = 11;
  const std::string xml = Gerar(s);
  TVexaXmlDocument d;
  d.LoadFromXml(xml);
  std::vector<std::string> siglas;
  // Walks the items in document order, so the list shows the sequence in which they were written
  // and not just which taxes are there.
  for (const TVexaXmlNode* i : Filhos(Filho(d.Root(), "Reg30"), "Reg30Item")) siglas.push_back(LerStr(i, "TributoSigla"));
  EXPECT_EQ(siglas, (std::vector<std::string>{"PIS", "INSS", "IR"}));
  // The invoice has no deduction text: the empty value is an alert, and its element is
  // still written.
  EXPECT_NE(s.c.NotasFiscais().Items(0)->Alertas.find("Nenhum valor informado"), std::string::npos);
  // Valor gives "" only for an element that is present, so the check proves that DiscrDed was
  // written although it has no value.
  EXPECT_EQ(Valor(xml, {"DiscrDed"}), "");
  // The standard invoice has its service at the taker's place, and then the elements for the place
  // of service are left out.
  EXPECT_FALSE(Tem(xml, {"TipoLogLocPre"}));
}

// Texts are compared instead of fields. Whatever the reader drops or puts in the wrong field
// changes the second record, while differences the writer evens out, such as the dash in a postal
// code, do not count.
TEST(ConamWriter, WrittenReadAndWrittenAgainIsTheSameRecord) {
  for (const CasoNota& k : CasosNota()) {
    SCOPED_TRACE(k.nome);
    Cenario s(Conam());
    k.mudar(Nota(s));
    const std::string primeiro = Gerar(s);
    // New adds an empty note behind the first one, so it gets index 1 and the second call to Gerar
    // below writes what was read and not the source invoice.
    TNFSe& lida = s.c.NotasFiscais().New()->NFSe();
    EXPECT_EQ(Ler(s, primeiro, lida), txmlRPS);
    EXPECT_EQ(Gerar(s, 1), primeiro);
  }
}

// ---------------------------------------------------------------------------------------
// Reader

TEST(ConamReader, BatchQueryRecordWithWithheldIss) {
  Cenario s(Conam());
  TNFSe n;
  const std::string registro =
      RegistroNFSe("10", "321", "<Reg30><Reg30Item><TributoSigla>IR</TributoSigla><TributoAliquota>1,50</TributoAliquota>"
                                "<TributoValor>15,00</TributoValor></Reg30Item><Reg30Item><TributoSigla>PIS</TributoSigla>"
                                "<TributoAliquota>0,65</TributoAliquota><TributoValor>6,50</TributoValor></Reg30Item>"
                                "</Reg30>");
  // Raises the service amount from 100 to 1000 and the withheld ISS from 0 to 20, so the net
  // amount has three different deductions to show. The unchanged record is kept for the second
  // half of the test.
  const std::string comRetencao =
      FastStringReplace(FastStringReplace(registro, "<VlNFS>100,00</VlNFS>", "<VlNFS>1000,00</VlNFS>", rfReplaceAll),
                        "<VlIssRet>0,00</VlIssRet>", "<VlIssRet>20,00</VlIssRet>", rfReplaceAll);
  // A Reg20 holding an answer record is recognised as an issued NFS-e; the writer's own record, in
  // the round-trip test, is recognised as an RPS.
  EXPECT_EQ(Ler(s, "<Reg20>" + comRetencao + "</Reg20>", n), txmlNFSe);
  const auto& v = n.Servico.Valores;
  // VlNFS is the amount of the services, as the RPS sent it; the net amount is the one
  // less the ISS withheld and the federal withholdings the record lists (IR 15, PIS 6.50).
  EXPECT_DOUBLE_EQ(v.ValorServicos, 1000);
  EXPECT_DOUBLE_EQ(v.ValorTotalNotaFiscal, 1000);
  // 1000 less 20 of ISS, 15 of IR and 6.50 of PIS leaves 958.50. The same net amount is expected
  // in both places that hold one.
  EXPECT_DOUBLE_EQ(n.ValoresNfse.ValorLiquidoNfse, 1000 - 20 - 15 - 6.5);
  EXPECT_DOUBLE_EQ(v.ValorLiquidoNfse, 1000 - 20 - 15 - 6.5);
  EXPECT_DOUBLE_EQ(v.ValorIssRetido, 20);
  EXPECT_EQ(v.IssRetido, stRetencao);
  // The record still says VlIss 2,00. As ISS was withheld, the service's own ISS is zero, and the
  // 2,00 is kept in ValoresNfse, checked on the next line.
  EXPECT_DOUBLE_EQ(v.ValorIss, 0);
  EXPECT_DOUBLE_EQ(n.ValoresNfse.ValorIss, 2);
  EXPECT_DOUBLE_EQ(v.ValorIr, 15);
  EXPECT_DOUBLE_EQ(v.AliquotaPis, 0.65);
  // The sum of the listed federal taxes, 15 + 6.50; the withheld ISS is not part of it.
  EXPECT_DOUBLE_EQ(v.RetencoesFederais, 21.5);
  EXPECT_EQ(n.Numero, "321");
  EXPECT_EQ(n.SeriePrestacao, "E");
  EXPECT_EQ(n.SituacaoNfse, snNormal);
  EXPECT_EQ(n.DataEmissao, EncodeDate(2024, 3, 15));
  // The record has no field for the competence, so the expected value is that of the issue date.
  EXPECT_EQ(n.Competencia, EncodeDate(2024, 3, 15));
  EXPECT_EQ(n.DataEmissaoRps, EncodeDate(2024, 3, 14));
  EXPECT_EQ(n.dhRecebimento, EncodeDateTime(2024, 3, 15, 10, 20, 30));
  // The identifier is the RPS number followed by its series: 10 and A give 10A.
  EXPECT_EQ(n.InfID.ID, "10A");
  EXPECT_EQ(n.OptanteSimplesNacional, snSim);
  EXPECT_EQ(n.DataOptanteSimplesNacional, EncodeDate(2020, 1, 1));
  // The two backslashes of the record come back as CRLF, the reverse of what the writer does.
  EXPECT_EQ(n.Servico.Discriminacao, "Corte\r\nEscova");
  EXPECT_EQ(n.Servico.ItemListaServico, "06.01");
  // The record holds just the code 06.01, so a text here shows that the reader filled it in from
  // the code. The wording is left open, so the test does not depend on the list's text.
  EXPECT_FALSE(n.Servico.xItemListaServico.empty());
  EXPECT_EQ(n.Tomador.IdentificacaoTomador.CpfCnpj, "12345678909");
  EXPECT_EQ(n.Prestador.Endereco.xMunicipio, "TABOAO DA SERRA");

  // Without withheld ISS the amount is the service's and the ISS is due.
  TNFSe sem;
  // With VlIssRet at 0,00 the same record gives stNormal, and VlIss goes to the service as ISS
  // due. A fresh TNFSe is used so nothing from the first reading remains.
  Ler(s, "<Reg20>" + registro + "</Reg20>", sem);
  EXPECT_DOUBLE_EQ(sem.Servico.Valores.ValorServicos, 100);
  EXPECT_EQ(sem.Servico.Valores.IssRetido, stNormal);
  EXPECT_DOUBLE_EQ(sem.Servico.Valores.ValorIss, 2);
}

TEST(ConamReader, AnswerRecordFieldRules) {
  struct Caso {
    const char* nome;
    // de is a piece of the standard record and para takes its place wherever it occurs. de must
    // match the text of RegistroNFSe exactly, or the row tests the unchanged record.
    std::string de, para;
    std::function<void(const TNFSe&)> conferir;
  };
  // SN counts in capitals only, so "sn" means not in the regime. A date made of bare slashes is no
  // date and gives 0. In the CompNfse row, replacing "Reg20Item>" renames the opening and the
  // closing tag together, while the outer Reg20 is not touched because its name ends earlier.
  const std::vector<Caso> casos = {
      {"sn em minusculas", "<TipoTribPre>SN</TipoTribPre>", "<TipoTribPre>sn</TipoTribPre>",
       [](const TNFSe& n) { EXPECT_EQ(n.OptanteSimplesNacional, snNao); }},
      {"cancelada", "<SitNf>1</SitNf>", "<SitNf>2</SitNf>",
       [](const TNFSe& n) { EXPECT_EQ(n.SituacaoNfse, snCancelado); }},
      {"data de geracao ilegivel", "15/03/2024 10:20:30", "ontem",
       [](const TNFSe& n) { EXPECT_EQ(n.dhRecebimento, 0); }},
      {"adesao vazia", "<DtAdeSN>01/01/2020</DtAdeSN>", "<DtAdeSN>/  /</DtAdeSN>",
       [](const TNFSe& n) { EXPECT_EQ(n.DataOptanteSimplesNacional, 0); }},
      {"emissao em DtEmiNf", "<DtEmi>15/03/2024</DtEmi>", "<DtEmiNf>16/03/2024</DtEmiNf>",
       [](const TNFSe& n) { EXPECT_EQ(n.DataEmissao, EncodeDate(2024, 3, 16)); }},
      {"CompNfse", "Reg20Item>", "CompNfse>", [](const TNFSe& n) { EXPECT_EQ(n.Numero, "321"); }},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(Conam());
    TNFSe n;
    Ler(s, "<Reg20>" + FastStringReplace(RegistroNFSe("10", "321"), k.de, k.para, rfReplaceAll) + "</Reg20>", n);
    k.conferir(n);
  }
  // A date that is there but does not read is an error of the reading.
  Cenario s(Conam());
  TNFSe n;
  // Only the RPS date is 14/03/2024, so the replacement spoils that field alone. An unreadable
  // generation time gives 0 in the table above, whereas an unreadable RPS date ends the reading
  // with an exception.
  EXPECT_ANY_THROW(Ler(s,
                       "<Reg20>" + FastStringReplace(RegistroNFSe("10", "321"), "14/03/2024", "xx", rfReplaceAll) +
                           "</Reg20>",
                       n));
}

// ---------------------------------------------------------------------------------------
// INI

TEST(ConamIni, RpsWrittenReadAndWrittenAgain) {
  for (const CasoNota& k : CasosNota()) {
    SCOPED_TRACE(k.nome);
    Cenario s(Conam());
    TNFSe& n = Nota(s);
    k.mudar(n);
    const std::string ini = s.c.Provider()->GerarIni(n);
    // A note outside the scenario's list, so all it holds comes from the INI text.
    TNFSe lida;
    // An assertion that stops the test, because comparing a note that was not read would only add
    // misleading failures.
    ASSERT_TRUE(s.c.Provider()->LerIni(ini, lida));
    EXPECT_EQ(lida.tpXML, txmlRPS);
    // As in the XML round trip, the second text must equal the first, which catches a value that
    // is written and not read back.
    EXPECT_EQ(s.c.Provider()->GerarIni(lida), ini);
    // An INI value stands on one line, so the CRLF in the description has to be coded when written
    // and restored when read. Comparing with the source note catches a loss that both texts would
    // share.
    EXPECT_EQ(lida.Servico.Discriminacao, n.Servico.Discriminacao);
    EXPECT_EQ(lida.email.Count(), n.email.Count());
  }
}

TEST(ConamIni, NFSeOfAnAnswerWrittenReadAndWrittenAgain) {
  Cenario s(Conam());
  TNFSe n;
  // The withheld ISS is made 2,00, equal to VlIss, so the expected net amount is 100 less 2, which
  // is 98.
  const std::string registro = FastStringReplace(RegistroNFSe("10", "321"), "<VlIssRet>0,00</VlIssRet>",
                                                 "<VlIssRet>2,00</VlIssRet>", rfReplaceAll);
  Ler(s, "<Reg20>" + registro + "</Reg20>", n);
  // The answer record brings no e-mail list. The entry is added by hand so the round trip also
  // covers the list in an NFS-e text.
  n.email.New()->emailCC = "primeiro@example.com";
  const std::string ini = s.c.Provider()->GerarIni(n);
  // The kind is written in capitals, and KindsDecimalsAndCodes shows why it matters: "nfse" in
  // small letters is read as an RPS.
  EXPECT_NE(ini.find("TipoXML=NFSE"), std::string::npos);
  TNFSe lida;
  ASSERT_TRUE(s.c.Provider()->LerIni(ini, lida));
  EXPECT_EQ(lida.tpXML, txmlNFSe);
  EXPECT_EQ(s.c.Provider()->GerarIni(lida), ini);
  // The withheld ISS is kept where the XML reading keeps it.
  EXPECT_DOUBLE_EQ(lida.Servico.Valores.ValorIssRetido, 2);
  EXPECT_DOUBLE_EQ(lida.Servico.Valores.ValorIss, 0);
  EXPECT_EQ(lida.Servico.Valores.IssRetido, stRetencao);
  // The amount of the services is VlNFS's, the net amount the one less the ISS withheld,
  // as the XML reading keeps them.
  EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorServicos, 100);
  EXPECT_DOUBLE_EQ(lida.Servico.Valores.ValorServicos, 100);
  EXPECT_DOUBLE_EQ(lida.ValoresNfse.ValorLiquidoNfse, 98);
  EXPECT_DOUBLE_EQ(lida.Servico.Valores.ValorTotalNotaFiscal, 100);
  EXPECT_EQ(lida.Numero, "321");
  EXPECT_EQ(lida.InfID.ID, "10A");
  EXPECT_EQ(lida.OptanteSimplesNacional, snSim);
  ASSERT_EQ(lida.email.Count(), 1);
  EXPECT_EQ(lida.email.Items(0)->emailCC, "primeiro@example.com");
}

TEST(ConamIni, KindsDecimalsAndCodes) {
  Cenario s(Conam());
  // One provider reads all the rows, each into a new TNFSe, so a result can depend on the row's
  // text but not on values left in the note.
  IVexaNFSeXProvider& p = *s.c.Provider();
  struct Caso {
    const char* nome;
    std::string ini;
    std::function<void(const TNFSe&)> conferir;
  };
  const std::vector<Caso> casos = {
      {"sem TipoXML", "[IdentificacaoRps]\nNumero=7\n", [](const TNFSe& n) { EXPECT_EQ(n.tpXML, txmlRPS); }},
      {"RPS", "[IdentificacaoNFSe]\nTipoXML=RPS\n", [](const TNFSe& n) { EXPECT_EQ(n.tpXML, txmlRPS); }},
      {"nfse em minusculas", "[IdentificacaoNFSe]\nTipoXML=nfse\nNumero=9\n",
       [](const TNFSe& n) {
         // The kind is compared with its case. In small letters the text counts as an RPS, and the
         // number given for the NFS-e is therefore not taken.
         EXPECT_EQ(n.tpXML, txmlRPS);
         EXPECT_EQ(n.Numero, "");
       }},
      {"decimais com ponto e virgula", "[IdentificacaoNFSe]\nTipoXML=NFSE\n[Valores]\nValorIssRetido=1.5\n"
                                       "[ValoresNFSe]\nValorLiquidoNfse=1.001,50\nAliquota=2.5\n",
       [](const TNFSe& n) {
         // Both decimal marks are understood in one text. 1.001,50 is read as 1001.50, and the ISS
         // withheld, written 1.5, is taken off, which leaves 1000.
         EXPECT_DOUBLE_EQ(n.ValoresNfse.ValorLiquidoNfse, 1000);
         EXPECT_DOUBLE_EQ(n.Servico.Valores.Aliquota, 2.5);
       }},
      {"lista de emails ate FIM", "[Email1]\nemailCC=a@x.com\n[Email2]\nemailCC=b@x.com\n[Email3]\nemailCC=FIM\n"
                                  "[Email4]\nemailCC=d@x.com\n",
       [](const TNFSe& n) {
         // FIM as an address closes the list, so Email3 is not an entry and Email4 after it is not
         // reached.
         ASSERT_EQ(n.email.Count(), 2);
         EXPECT_EQ(n.email.Items(0)->emailCC, "a@x.com");
       }},
      {"local do prestador", "[IdentificacaoNFSe]\nLogradouLocalPrestacaoServico=2\n",
       [](const TNFSe& n) { EXPECT_EQ(n.LogradouLocalPrestacaoServico, llpPrestador); }},
      {"data do rps pela emissao", "[IdentificacaoRps]\nDataEmissao=05/03/2024 10:00:00\n",
       [](const TNFSe& n) { EXPECT_EQ(n.DataEmissaoRps, EncodeDateTime(2024, 3, 5, 10, 0, 0)); }},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    TNFSe n;
    ASSERT_TRUE(p.LerIni(k.ini, n));
    k.conferir(n);
  }
  TNFSe n;
  // 2 is the code for the provider's place, as the table shows. A code outside the known ones
  // raises the library's exception instead of falling back to a default, so it is tried apart from
  // the rows, which must read successfully.
  EXPECT_THROW(p.LerIni("[IdentificacaoNFSe]\nLogradouLocalPrestacaoServico=3\n", n), EVexaException);
}

// ---------------------------------------------------------------------------------------
// Provider: requests

TEST(ConamProvider, FactoryServesEveryVersionWithoutClientCertificate) {
  // An empty version is included because a municipality may come without one. Each of them must
  // lead to the same class and the same list of services.
  for (const char* versao : {"", "1.00", "2.00", "2.04"}) {
    SCOPED_TRACE(versao);
    OpcoesCenario o = Conam();
    o.Versao = versao;
    Cenario s(o);
    ASSERT_NE(dynamic_cast<TVexaNFSeProviderConam*>(s.c.Provider().get()), nullptr);
    // The whole list is compared, so a service added to or dropped from the family fails here as
    // well.
    EXPECT_EQ(ServicosOferecidos(*s.c.Provider()),
              (std::vector<std::string>{"EnviarLoteAssincrono", "ConsultarSituacao", "ConsultarLote", "CancelarNfse",
                                        "ConsultarLinkNfse"}));
  }
}

TEST(ConamProvider, GoldenRequestsOfEveryOperationInBothEnvironments) {
  std::string tabela;
  // The environment may change the address. Running both also puts both request texts in the
  // golden file, so any other difference is seen there.
  for (bool producao : {true, false}) {
    for (const OperacaoConam& op : Operacoes()) {
      const std::string titulo = std::string(op.nome) + (producao ? " producao" : " homologacao");
      SCOPED_TRACE(titulo);
      Cenario s(Conam(producao));
      // The answer has to be queued before the operation runs, since the call sends the request
      // and reads the answer in one go.
      s.Responder(RespostaCom(op, Mensagem("E10", "Teste")));
      op.executar(s);
      // Each operation sends exactly one request. The assertion also protects the calls to Ultima
      // below, which need a recorded request.
      ASSERT_EQ(s.http->Requisicoes().size(), 1u);
      tabela += DescreverRequisicao(titulo, s.Ultima());
      EXPECT_FALSE(s.Ultima().CertificadoCliente);
      EXPECT_EQ(s.Ultima().URL, producao ? kURLProducao : kURLHomologacao);
      EXPECT_EQ(s.Ultima().Header("SOAPAction"), "NFeaction/AWS_NFE." + op.operacao);
      const TNFSeWebserviceResponse& r = op.resposta(s);
      // The message E10 must be the sole error. For the link, this shows that the general "no
      // link" error is not added when the service gave a reason of its own.
      EXPECT_EQ(Itens(r.Erros()), (std::vector<Item>{{"E10", "Teste"}}));
      EXPECT_FALSE(r.Sucesso);
      // What was sent is the message the response keeps.
      EXPECT_EQ(MensagemEnviada(s, op, r.ArquivoEnvio), r.ArquivoEnvio);
    }
  }
  ConferirGolden("conam_requisicoes.txt", tabela);
}

TEST(ConamProvider, BatchPeriodRegimeAndTotals) {
  Cenario s(Conam());
  // Pairs of day and month, out of order on purpose: 10 March, 2 March, 15 April. The period must
  // run from the earliest to the latest, 02/03/2024 to 15/04/2024, and not from the first note to
  // the last.
  const int dias[][2] = {{10, 3}, {2, 3}, {15, 4}};
  for (int i = 0; i < 3; ++i) {
    TNFSe& n = Nota(s, std::to_string(10 + i));
    n.DataEmissao = EncodeDateTime(2024, dias[i][1], dias[i][0], 9, 0, 0);
    // The services add up to 100 + 0.50 + 100 = 200.50. The 0.50 makes sure that cents are carried
    // into the total.
    n.Servico.Valores.ValorServicos = i == 1 ? 0.5 : 100;
    // ISS adds up to 2 + 0 + 2 = 4.00, and the withheld ISS on the next line to 0 + 0 + 2 = 2.00,
    // so the two totals cannot be taken for one another.
    n.Servico.Valores.ValorIss = i == 1 ? 0 : 2;
    n.Servico.Valores.ValorIssRetido = i == 2 ? 2 : 0;
    // Two notes with two rated taxes each give the 4 of QtdReg30.
    if (i < 2) {
      n.Servico.Valores.AliquotaPis = 0.65, n.Servico.Valores.ValorPis = 0.65;
      n.Servico.Valores.AliquotaCofins = 3, n.Servico.Valores.ValorCofins = 3;
    }
    // ValorTributos is 2 x (0.65 + 3) + 1.50 = 8.80. The IR of the third note is in that sum but
    // not in QtdReg30, because it has no rate and so writes no item.
    n.Servico.Valores.ValorIr = i == 2 ? 1.5 : 0;  // counted in the taxes without a rate
  }
  TNFSe& primeira = s.c.NotasFiscais().Items(0)->NFSe();
  primeira.OptanteSimplesNacional = snSim;
  primeira.DataOptanteSimplesNacional = EncodeDate(2020, 1, 1);
  primeira.Servico.Valores.AliquotaSN = 2;
  // A fixed ISS alone would leave the regime group out. Put on the second note it must have no
  // effect, since the regime is taken from the first.
  s.c.NotasFiscais().Items(1)->NFSe().Servico.ExigibilidadeISS = exiISSFixo;
  s.Responder(Resposta("PROCESSARPS", "Sdt_processarpsout", "<Protocolo>P-1</Protocolo>"));
  s.c.Emitir("1", meLoteAssincrono, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  // The description is added to the failure text only if there is an error to read, because
  // Items(0) needs at least one.
  ASSERT_TRUE(r.Sucesso) << (r.Erros().Count() ? r.Erros().Items(0).Descricao : "");
  EXPECT_EQ(r.Protocolo, "P-1");
  const std::string& m = r.ArquivoEnvio;
  // Amounts have a decimal comma and no zero before it, so a zero total is ",00". The login
  // carries the user in CodigoUsuario and the password in CodigoContribuinte.
  const std::vector<std::pair<std::vector<std::string>, std::string>> esperados = {
      {{"SDTRPS", "Ano"}, "2024"},           {{"SDTRPS", "Mes"}, "03"},
      {{"SDTRPS", "DTIni"}, "02/03/2024"},   {{"SDTRPS", "DTFin"}, "15/04/2024"},
      {{"SDTRPS", "TipoTrib"}, "4"},         {{"SDTRPS", "DtAdeSN"}, "01/01/2020"},
      {{"SDTRPS", "AlqIssSN_IP"}, "2,00"},   {{"SDTRPS", "Versao"}, "2.00"},
      {{"SDTRPS", "CPFCNPJ"}, "11222333000181"},
      {{"SDTRPS", "Reg90", "QtdRegNormal"}, "3"},
      {{"SDTRPS", "Reg90", "ValorNFS"}, "200,50"},
      {{"SDTRPS", "Reg90", "ValorISS"}, "4,00"},
      {{"SDTRPS", "Reg90", "ValorDed"}, ",00"},
      {{"SDTRPS", "Reg90", "ValorIssRetTom"}, "2,00"},
      {{"SDTRPS", "Reg90", "QtdReg30"}, "4"},
      {{"SDTRPS", "Reg90", "ValorTributos"}, "8,80"},
      {{"Login", "CodigoUsuario"}, "usuario"},
      {{"Login", "CodigoContribuinte"}, "senha"},
  };
  for (const auto& [caminho, valor] : esperados) EXPECT_EQ(Valor(m, caminho), valor) << caminho.back();
  // The records in list order, each a bare Reg20Item.
  TVexaXmlDocument d;
  d.LoadFromXml(m);
  std::vector<std::string> numeros;
  for (const TVexaXmlNode* i : Filhos(Filho(Filho(d.Root(), "SDTRPS"), "Reg20"), "Reg20Item"))
    numeros.push_back(LerStr(i, "NumRps"));
  // The order must be that of the list, although the dates are not in order: the period is worked
  // out without sorting the notes.
  EXPECT_EQ(numeros, (std::vector<std::string>{"10", "11", "12"}));
  // The message is sent as one line; a line feed from the writer or from a text value must not get
  // into it.
  EXPECT_EQ(m.find('\n'), std::string::npos);
}

TEST(ConamProvider, TaxRegimeGroupOfTheFirstNote) {
  struct Caso {
    const char* nome;
    std::function<void(TNFSe&)> mudar;
    std::string grupo;  // the group as sent, between DTFin and Versao
  };
  // The regime comes from ExigibilidadeISS unless the note is in the Simples, which wins: the
  // "simples" row also has a fixed ISS and still gives 4 with date and rate. Fixed ISS alone
  // writes no group at all. Exemption and immunity share code 2.
  const std::vector<Caso> casos = {
      {"exigivel", [](TNFSe& n) { n.Servico.ExigibilidadeISS = exiExigivel; }, "<TipoTrib>1</TipoTrib>"},
      {"isencao", [](TNFSe& n) { n.Servico.ExigibilidadeISS = exiIsencao; }, "<TipoTrib>2</TipoTrib>"},
      {"imunidade", [](TNFSe& n) { n.Servico.ExigibilidadeISS = exiImunidade; }, "<TipoTrib>2</TipoTrib>"},
      {"exportacao", [](TNFSe& n) { n.Servico.ExigibilidadeISS = exiExportacao; }, "<TipoTrib>5</TipoTrib>"},
      {"suspensa", [](TNFSe& n) { n.Servico.ExigibilidadeISS = exiSuspensaProcessoAdministrativo; },
       "<TipoTrib>3</TipoTrib>"},
      {"iss fixo", [](TNFSe& n) { n.Servico.ExigibilidadeISS = exiISSFixo; }, ""},
      {"simples", [](TNFSe& n) {
         n.OptanteSimplesNacional = snSim;
         n.DataOptanteSimplesNacional = EncodeDate(2019, 7, 1);
         n.Servico.Valores.AliquotaSN = 2;
         n.Servico.ExigibilidadeISS = exiISSFixo;
       },
       "<TipoTrib>4</TipoTrib><DtAdeSN>01/07/2019</DtAdeSN><AlqIssSN_IP>2,00</AlqIssSN_IP>"},
      // No adhesion date is no date, not the day zero of the calendar.
      {"simples sem adesao", [](TNFSe& n) { n.OptanteSimplesNacional = snSim; },
       "<TipoTrib>4</TipoTrib><DtAdeSN></DtAdeSN><AlqIssSN_IP>,00</AlqIssSN_IP>"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(Conam());
    k.mudar(Nota(s, "10"));
    // The second note says otherwise: only the first counts.
    TNFSe& segunda = Nota(s, "11");
    // Regime 4 with a rate of 5 on the second note would be visible in the group if any of it were
    // used.
    segunda.OptanteSimplesNacional = snSim;
    segunda.Servico.Valores.AliquotaSN = 5;
    s.c.Emitir("1", meLoteAssincrono, false);
    const std::string& m = s.c.WebService().Emite().ArquivoEnvio;
    // The 8 is the length of </DTFin>, so the cut starts right after that tag and ends right
    // before Versao. When no group is sent the two tags touch and the cut is empty, which the
    // fixed ISS row expects.
    const size_t de = m.find("</DTFin>") + 8, ate = m.find("<Versao>");
    ASSERT_NE(ate, std::string::npos);
    EXPECT_EQ(m.substr(de, ate - de), k.grupo);
  }
}

TEST(ConamProvider, CancellationValueWithAPointAndLinkMonthWithoutZero) {
  Cenario s(Conam());
  Cancelar(s, 1234.5);
  // Cancellation takes a decimal point, 1234.50, while the amounts in the batch take a comma, as
  // in 1500,50. The two operations must not share one fixed separator.
  EXPECT_EQ(Valor(s.c.WebService().CancelaNFSe().ArquivoEnvio, {"Nota", "ValorNota"}), "1234.50");
  EXPECT_EQ(Valor(s.c.WebService().CancelaNFSe().ArquivoEnvio, {"Nota", "PodeCancelarGuia"}), "S");
  s.c.ConsultarLinkNFSe(InfLink());
  const std::string& m = s.c.WebService().ConsultaLinkNFSe().ArquivoEnvio;
  EXPECT_EQ(Valor(m, {"Nota", "Competencia_Mes"}), "3");
  EXPECT_EQ(Valor(m, {"Nota", "Competencia_Ano"}), "2024");
  EXPECT_EQ(Valor(m, {"Login", "Versao"}), "2.00");
  // The separator is an argument, and a value below one loses its leading zero: 0.5 gives ",50".
  EXPECT_EQ(TVexaNFSeProviderConam::FormatarValor(0.5, ','), ",50");
  EXPECT_EQ(TVexaNFSeProviderConam::FormatarValor(0, ','), ",00");
}

TEST(ConamProvider, ChecksBeforeSending) {
  struct Caso {
    const char* nome;
    std::function<void(Cenario&)> executar;
    std::function<TNFSeWebserviceResponse&(Cenario&)> resposta;
    // One code per row even where the row breaks two fields, because the first failing check ends
    // the checking. Those rows fix the order: competence before NFS-e number, number before RPS
    // series, cancellation number before amount, and amount before reason.
    std::string codigo;
  };
  // Turns a change to a valid query into something the table can run. mudar is captured by value
  // because the returned lambda is called long after link has returned.
  auto link = [](std::function<void(TInfConsultaLinkNFSe&)> mudar) {
    return [mudar](Cenario& s) {
      TInfConsultaLinkNFSe inf = InfLink();
      mudar(inf);
      s.c.ConsultarLinkNFSe(inf);
    };
  };
  auto cancelar = [](std::function<void(TInfCancelamento&)> mudar) {
    return [mudar](Cenario& s) {
      TInfCancelamento inf;
      // A complete cancellation, so the error reported comes from the field the row clears. The
      // helper Cancelar is no use here, since it sends at once and leaves no room for the change.
      inf.NumeroNFSe = "321", inf.SerieNFSe = "E", inf.NumeroRps = 10, inf.SerieRps = "A";
      inf.ValorNFSe = 10, inf.MotCancelamento = "Engano";
      mudar(inf);
      s.c.CancelarNFSe(inf);
    };
  };
  // The return type has to be written out. Without it the lambda would return a copy of the
  // derived response, not a reference to the one the component holds.
  auto rLink = [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaLinkNFSe(); };
  auto rCanc = [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().CancelaNFSe(); };
  auto rSit = [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaSituacao(); };
  auto rLote = [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaLoteRps(); };
  auto rEmite = [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().Emite(); };
  const std::vector<Caso> casos = {
      {"lote sem notas", [](Cenario& s) { s.c.Emitir("1", meLoteAssincrono, false); }, rEmite, "X002"},
      {"lote grande",
       [](Cenario& s) {
         // 51 notes are refused for their number before anything is sent. NovaNota is enough here,
         // without the addresses, because the count alone decides.
         for (int i = 0; i < 51; ++i) s.NovaNota(std::to_string(i + 1));
         s.c.Emitir("1", meLoteAssincrono, false);
       },
       rEmite, "X003"},
      {"situacao sem protocolo", [](Cenario& s) { s.c.ConsultarSituacao(""); }, rSit, "X101"},
      {"lote sem protocolo", [](Cenario& s) { s.c.ConsultarLoteRps(""); }, rLote, "X101"},
      {"link sem competencia", link([](auto& i) { i.Competencia = 0, i.NumeroNFSe = ""; }), rLink, "X131"},
      {"link sem nfse", link([](auto& i) { i.NumeroNFSe = "", i.SerieRps = ""; }), rLink, "X108"},
      {"link sem serie", link([](auto& i) { i.SerieNFSe = ""; }), rLink, "X112"},
      {"link sem rps", link([](auto& i) { i.NumeroRps = 0; }), rLink, "X102"},
      {"link sem serie do rps", link([](auto& i) { i.SerieRps = ""; }), rLink, "X103"},
      {"cancelar sem nfse", cancelar([](auto& i) { i.NumeroNFSe = "", i.ValorNFSe = 0; }), rCanc, "X108"},
      {"cancelar sem serie", cancelar([](auto& i) { i.SerieNFSe = ""; }), rCanc, "X112"},
      {"cancelar sem rps", cancelar([](auto& i) { i.NumeroRps = 0; }), rCanc, "X102"},
      {"cancelar sem serie do rps", cancelar([](auto& i) { i.SerieRps = ""; }), rCanc, "X103"},
      {"cancelar sem valor", cancelar([](auto& i) { i.ValorNFSe = 0, i.MotCancelamento = ""; }), rCanc, "X113"},
      {"cancelar sem motivo", cancelar([](auto& i) { i.MotCancelamento = ""; }), rCanc, "X110"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(Conam());
    k.executar(s);
    EXPECT_EQ(CodigosErro(k.resposta(s)), (std::vector<std::string>{k.codigo}));
    // A failed check must stop the operation before the transport is reached, so nothing at all
    // may be recorded.
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
}

TEST(ConamProvider, LoginIsCheckedBeforeAnyRpsIsGenerated) {
  for (const OperacaoConam& op : Operacoes()) {
    // A password made of a blank counts as missing, just like an empty user. Only one of the two
    // is wrong in each run, so each code is seen on its own.
    for (const auto& [usuario, senha, codigo] :
         std::vector<std::tuple<std::string, std::string, std::string>>{{"", "senha", "X119"}, {"usuario", " ", "X120"}}) {
      SCOPED_TRACE(std::string(op.nome) + " " + codigo);
      OpcoesCenario o = Conam();
      o.WSUser = usuario;
      o.WSSenha = senha;
      Cenario s(o);
      // Saving is turned on so that an RPS generated too early would leave a file behind, which
      // the search for "-rps.xml" would find.
      s.c.Configuracoes().Arquivos().Salvar = true;
      op.executar(s);
      EXPECT_EQ(CodigosErro(op.resposta(s)), (std::vector<std::string>{codigo}));
      EXPECT_TRUE(s.http->Requisicoes().empty());
      // True for the batch alone, the one operation that adds a note. With the login refused, its
      // XmlRps must still be empty.
      if (s.c.NotasFiscais().Count() > 0) {
        EXPECT_EQ(s.c.NotasFiscais().Items(0)->XmlRps, "");
        EXPECT_TRUE(ArquivosTerminadosEm(s.dir.path(), "-rps.xml").empty());
      }
    }
  }
}

TEST(ConamProvider, ValuesWithAmpersandReachTheServiceAsTyped) {
  for (const OperacaoConam& op : Operacoes()) {
    SCOPED_TRACE(op.nome);
    OpcoesCenario o = Conam();
    // Holds the characters that XML must escape, so a value joined into the message without
    // escaping would break the request or change the name.
    o.WSUser = "joao&maria<1>";
    Cenario s(o);
    // A message with the id OK is neither an error nor an alert, so the answer adds nothing of its
    // own.
    s.Responder(RespostaCom(op, Mensagem("OK", "")));
    op.executar(s);
    ASSERT_EQ(s.http->Requisicoes().size(), 1u);
    const std::string& corpo = s.Ultima().Body;
    // Well-formed as sent, and the name read back is the name typed.
    TVexaXmlDocument d;
    // An assertion, because a body that does not parse would make the checks on its content below
    // meaningless.
    ASSERT_NO_THROW(d.LoadFromXml(corpo));
    const std::string mensagem = MensagemEnviada(s, op, op.resposta(s).ArquivoEnvio);
    ASSERT_FALSE(mensagem.empty());
    // Inside the message the name is escaped once. On the wire the link's message is escaped again
    // as the text of Xml_entrada, and MensagemEnviada has undone that level.
    EXPECT_EQ(Valor(mensagem, {"Login", "CodigoUsuario"}), "joao&maria<1>");
    EXPECT_NE(mensagem.find("<CodigoUsuario>joao&amp;maria&lt;1&gt;</CodigoUsuario>"), std::string::npos);
  }
}

TEST(ConamProvider, SavedRequestFilesShowThePasswordMasked) {
  OpcoesCenario o = Conam();
  // The ampersand gives the password three spellings: as typed, escaped once in a message, and
  // escaped twice where the link's message is text inside the envelope. Each of them must be
  // missing from the saved files.
  o.WSSenha = "Segredo&1";
  Cenario s(o);
  s.c.Configuracoes().Geral().Salvar = true;
  s.c.Configuracoes().WebServices().Salvar = true;
  // All operations run in one scenario so their files end up in one folder. The cancellation is
  // last, and its message is made of elements, so the final check on the wire looks for the
  // password escaped once.
  for (const OperacaoConam& op : Operacoes()) {
    s.Responder(RespostaCom(op, Mensagem("OK", "")));
    op.executar(s);
  }
  const ArquivosSalvos salvos =
      ConferirArquivosSalvos(s.dir.path(), {"Segredo&1", "Segredo&amp;1", "Segredo&amp;amp;1"}, "********");
  // Each operation's request, its message and its answer.
  EXPECT_GE(salvos.Total, 10);
  // The canned answers hold no password. The ten masked files are the request and the message of
  // each of the five operations.
  EXPECT_GE(salvos.Mascarados, 10);
  // The wire carried it, escaped.
  EXPECT_NE(s.Ultima().Body.find("<CodigoContribuinte>Segredo&amp;1</CodigoContribuinte>"), std::string::npos);
}

TEST(ConamProvider, OnlyTheAsynchronousBatchIsOffered) {
  Cenario s(Conam());
  Nota(s);
  // Emission in a mode the family lacks is reported as error X999 in the response, while the query
  // by RPS below raises an exception. In neither case is a request sent.
  s.c.Emitir("1", meUnitario, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  EXPECT_EQ(CodigosErro(r), (std::vector<std::string>{"X999"}));
  EXPECT_TRUE(s.http->Requisicoes().empty());
  EXPECT_THROW(s.c.ConsultarNFSePorRps("10", "A", "1"), EVexaDFeException);
  EXPECT_TRUE(s.http->Requisicoes().empty());
}

// ---------------------------------------------------------------------------------------
// Provider: answers

TEST(ConamAnswers, ServiceMessagesByTheirId) {
  struct Caso {
    const char* nome;
    std::string mensagens;
    std::vector<Item> erros, alertas;
  };
  // OK and EXITO are passed over, "Arquivo Aceito" becomes an alert, and any other id in these
  // rows is an error, the empty one too. The comparison respects case, which is why "ok" is an
  // error.
  const std::vector<Caso> casos = {
      {"ok e exito", Mensagem("OK", "Sucesso") + Mensagem("EXITO", "Processado"), {}, {}},
      {"arquivo aceito", Mensagem("Arquivo Aceito", "Lote recebido"), {}, {{"Arquivo Aceito", "Lote recebido"}}},
      {"ok em minusculas", Mensagem("ok", "Sucesso"), {{"ok", "Sucesso"}}, {}},
      {"sem id", Mensagem("", "Falhou"), {{"", "Falhou"}}, {}},
      {"varias", Mensagem("E1", "Um") + Mensagem("Arquivo Aceito", "A") + Mensagem("E2", "Dois"),
       {{"E1", "Um"}, {"E2", "Dois"}}, {{"Arquivo Aceito", "A"}}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(Conam());
    Nota(s);
    s.Responder(Resposta("PROCESSARPS", "Sdt_processarpsout",
                         "<Messages>" + k.mensagens + "</Messages><Protocolo>P-9</Protocolo>"));
    s.c.Emitir("1", meLoteAssincrono, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    EXPECT_EQ(Itens(r.Erros()), k.erros);
    EXPECT_EQ(AlertasDoServico(r, s.c), k.alertas);
    // Success depends on errors alone; an alert does not spoil it. The protocol is read in both
    // cases, so it is still there when the service also reports errors.
    EXPECT_EQ(r.Sucesso, k.erros.empty());
    EXPECT_EQ(r.Protocolo, "P-9");
  }
}

TEST(ConamAnswers, SituationCodes) {
  // 9 is a code the family does not know: it is shown with the description for waiting, the same
  // as 1, while Situacao keeps the 9 as received.
  const std::vector<std::pair<std::string, std::string>> casos = {
      {"1", "Aguardando Processamento"},   {"2", "Em Processamento"},
      {"3", "Lote Processado com Erro"},   {"4", "Lote Processado com Aviso"},
      {"5", "Lote Processado com Sucesso"}, {"9", "Aguardando Processamento"},
  };
  for (const auto& [codigo, descricao] : casos) {
    SCOPED_TRACE(codigo);
    Cenario s(Conam());
    s.Responder(Resposta("CONSULTAPROTOCOLO", "Sdt_consultaprotocoloout",
                         "<PrtCSerRps>P-77</PrtCSerRps><PrtXSts>" + codigo + "</PrtXSts>"));
    s.c.ConsultarSituacao("P-77");
    const TNFSeConsultaSituacaoResponse& r = s.c.WebService().ConsultaSituacao();
    // Success speaks of the query, not of the batch: code 3, processed with errors, is still a
    // query that was answered.
    EXPECT_TRUE(r.Sucesso);
    EXPECT_EQ(r.Situacao, codigo);
    EXPECT_EQ(r.DescSituacao, descricao);
    EXPECT_EQ(r.Protocolo, "P-77");
  }
  Cenario s(Conam());
  // Starts as true so the test sees the method set it to false. The flag is the way to tell an
  // unknown code from a real "not processed", as both return a value of the enumeration.
  bool ok = true;
  EXPECT_EQ(Provedor(s).StrToSituacaoLoteRps(ok, "9"), sLoteNaoProcessado);
  EXPECT_FALSE(ok);
  // A state the service has no code for gives an empty text.
  EXPECT_EQ(Provedor(s).SituacaoLoteRpsToStr(sLoteValidado), "");
}

TEST(ConamAnswers, BatchQueryLoadsTheRecordsIntoTheNotes) {
  Cenario s(Conam());
  s.c.Configuracoes().Arquivos().Salvar = true;
  // The folder lies inside the scenario's temporary directory, so the count of saved files below
  // includes nothing from other tests.
  s.c.Configuracoes().Arquivos().PathNFSe = (s.dir / "nfse").string();
  Nota(s, "10");
  // Two replacements in a row, made on the first record only: amount 1000 and withheld ISS 20. The
  // expected net amount is therefore 980, with no federal taxes listed.
  const std::string r20 =
      FastStringReplace(RegistroNFSe("10", "321"), "<VlNFS>100,00</VlNFS>", "<VlNFS>1000,00</VlNFS>", rfReplaceAll);
  const std::string registro = FastStringReplace(r20, "<VlIssRet>0,00</VlIssRet>", "<VlIssRet>20,00</VlIssRet>",
                                                 rfReplaceAll);
  // The second record carries RPS 99, which no note in the list has, to try the case without a
  // match.
  s.Responder(RespostaLote("<Messages>" + Mensagem("OK", "") + "</Messages><XML_Notas><Reg20>" + registro +
                           RegistroNFSe("99", "322") + "</Reg20></XML_Notas>"));
  s.c.ConsultarLoteRps("P-77");
  const TNFSeConsultaLoteRpsResponse& r = s.c.WebService().ConsultaLoteRps();
  ASSERT_TRUE(r.Sucesso) << (r.Erros().Count() ? r.Erros().Items(0).Descricao : "");
  // The note of RPS 10 got its NFS-e; RPS 99 matched none and became a new note.
  ASSERT_EQ(s.c.NotasFiscais().Count(), 2);
  const TNFSe& n = s.c.NotasFiscais().Items(0)->NFSe();
  EXPECT_EQ(n.Numero, "321");
  EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorServicos, 1000);
  EXPECT_DOUBLE_EQ(n.ValoresNfse.ValorLiquidoNfse, 980);
  EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorIssRetido, 20);
  EXPECT_EQ(n.Servico.Valores.IssRetido, stRetencao);
  // The record's VlIss of 2,00 does not stay as ISS due once the tax is withheld, the same rule as
  // in the reader tests.
  EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorIss, 0);
  EXPECT_EQ(s.c.NotasFiscais().Items(1)->NFSe().Numero, "322");
  // One summary per record, in the order of the answer, whether or not the record matched a note.
  ASSERT_EQ(r.Resumos().Count(), 2);
  EXPECT_EQ(r.Resumos().Items(0).NumeroNota, "321");
  EXPECT_EQ(r.Resumos().Items(0).SerieNota, "E");
  EXPECT_EQ(r.Resumos().Items(0).NumeroRps, "10");
  EXPECT_EQ(r.Resumos().Items(0).CodigoVerificacao, "ABC123");
  EXPECT_EQ(r.Resumos().Items(0).Data, EncodeDate(2024, 3, 15));
  EXPECT_EQ(r.Resumos().Items(1).NumeroRps, "99");
  // Saved as received, the service's namespace declared on the record.
  const auto salvos = ArquivosTerminadosEm(s.dir / "nfse", "-nfse.xml");
  // One file per record, so the note created for RPS 99 is saved as well. The assertion also makes
  // front() below valid.
  ASSERT_EQ(salvos.size(), 2u);
  const std::string salvo = testsupport::ReadFile(salvos.front());
  // In the answer the record only inherits the namespace from the response element. Cut out on its
  // own it would lose it, so the saved file has to declare it.
  EXPECT_NE(salvo.find("xmlns=\"NFe\""), std::string::npos) << salvo;
  EXPECT_NE(salvo.find("<NumNf>321</NumNf>"), std::string::npos) << salvo;
}

TEST(ConamAnswers, BatchQueryWithoutRecords) {
  struct Caso {
    const char* nome;
    std::string conteudo;
    std::vector<std::string> erros;
  };
  // An XML_Notas with nothing in it is an error of its own, X203. Without XML_Notas only the
  // service's messages count: OK gives no error, and E5 gives just E5.
  const std::vector<Caso> casos = {
      {"XML_Notas sem Reg20", "<XML_Notas></XML_Notas>", {"X203"}},
      {"sem XML_Notas", "<Messages>" + Mensagem("OK", "") + "</Messages>", {}},
      {"erro do servico", "<Messages>" + Mensagem("E5", "Protocolo inexistente") + "</Messages>", {"E5"}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(Conam());
    Nota(s);
    s.Responder(RespostaLote(k.conteudo));
    s.c.ConsultarLoteRps("P-77");
    const TNFSeConsultaLoteRpsResponse& r = s.c.WebService().ConsultaLoteRps();
    EXPECT_EQ(CodigosErro(r), k.erros);
    // An answer without records must leave the list as it was: the note keeps its empty number and
    // no second note appears.
    EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().Numero, "");
    EXPECT_EQ(s.c.NotasFiscais().Count(), 1);
  }
}

TEST(ConamAnswers, LinkAnswers) {
  struct Caso {
    const char* nome;
    // The inside of SDT_IMPRESSAO_OUT as XML. The test escapes it once more as the text of
    // Xml_saida, so the &amp; in the link's row must be decoded twice before it is the plain & of
    // the expected link.
    std::string saida;
    bool sucesso;
    std::vector<Item> erros;
    std::string link;
  };
  // Sucesso true is not enough: an empty list still fails, with X203. A refusal that brings no
  // message, or only OK, gets the provider's own error with an empty code, so a failure does not
  // come without a reason.
  const std::vector<Caso> casos = {
      {"link",
       "<Sucesso>true</Sucesso><Lista_Notas><Nota><LinkImpressao>https://nfe.example/imprime?a=1&amp;b=2"
       "</LinkImpressao></Nota></Lista_Notas>",
       true, {}, "https://nfe.example/imprime?a=1&b=2"},
      {"lista vazia", "<Sucesso>true</Sucesso><Lista_Notas></Lista_Notas>", false,
       {{"X203", "Não foi retornado nenhuma NFSe."}}, ""},
      {"recusa com mensagem",
       "<Sucesso>false</Sucesso><Messages>" + Mensagem("E7", "Nota inexistente") + "</Messages>", false,
       {{"E7", "Nota inexistente"}}, ""},
      {"recusa sem mensagem", "<Sucesso>false</Sucesso>", false, {{"", "Link da NFSe não retornado."}}, ""},
      {"recusa so com ok", "<Sucesso>false</Sucesso><Messages>" + Mensagem("OK", "") + "</Messages>", false,
       {{"", "Link da NFSe não retornado."}}, ""},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(Conam());
    s.Responder(Resposta("IMPRESSAOLINKNFSE", "Xml_saida",
                         EscaparTextoXml("<SDT_IMPRESSAO_OUT>" + k.saida + "</SDT_IMPRESSAO_OUT>")));
    s.c.ConsultarLinkNFSe(InfLink());
    const TNFSeConsultaLinkNFSeResponse& r = s.c.WebService().ConsultaLinkNFSe();
    EXPECT_EQ(r.Sucesso, k.sucesso);
    EXPECT_EQ(Itens(r.Erros()), k.erros);
    EXPECT_EQ(r.Link, k.link);
  }
}

TEST(ConamAnswers, CancellationEmptyAndBrokenAnswers) {
  {
    Cenario s(Conam());
    // The cancellation's protocol comes in PrtCSerRps, not in Protocolo as for the batch, and
    // EXITO adds no error.
    s.Responder(Resposta("CANCELANOTAELETRONICA", "Sdt_retornocancelanfe",
                         "<Messages>" + Mensagem("EXITO", "Cancelada") + "</Messages><PrtCSerRps>C-5</PrtCSerRps>"));
    Cancelar(s);
    EXPECT_TRUE(s.c.WebService().CancelaNFSe().Sucesso);
    EXPECT_EQ(s.c.WebService().CancelaNFSe().Protocolo, "C-5");
  }
  {
    // An empty answer body.
    Cenario s(Conam());
    // ResponderTexto takes the answer as text, so the test controls the whole envelope; here its
    // body is empty and the provider reports X201.
    s.ResponderTexto(EnvelopeResposta(""));
    Cancelar(s);
    EXPECT_EQ(CodigosErro(s.c.WebService().CancelaNFSe()), (std::vector<std::string>{"X201"}))
        << "[" << s.c.WebService().CancelaNFSe().ArquivoRetorno << "]";
  }
  {
    // An answer that is not well-formed XML is mended before it is read.
    Cenario s(Conam());
    // Two things here break a strict parser: the prefix ns1 is used without a declaration, and
    // &ccedil; is an HTML entity that XML does not define. The message must still be read, with
    // the entity turned into ç.
    s.ResponderTexto(EnvelopeResposta("<ns1:Sdt_retornocancelanfe>\r\n  <Messages><Message><Id>E9</Id>"
                                      "<Description>Nota &ccedil; paga</Description></Message></Messages>"
                                      "</ns1:Sdt_retornocancelanfe>"));
    Cancelar(s);
    EXPECT_EQ(Itens(s.c.WebService().CancelaNFSe().Erros()), (std::vector<Item>{{"E9", "Nota ç paga"}}));
  }
}

// ---------------------------------------------------------------------------------------
// Catalogue

TEST(ConamCatalogo, AnAddressOnlyWhereItsPathNamesTheMunicipality) {
  {
    // Varginha moved to the national layout: its Conam row is gone.
    TVexaNFSeX c;
    // Setting the code of a municipality without a provider throws, so the message is caught and
    // searched for its fixed part; the rest of its wording is left free.
    EXPECT_NE(testsupport::MessageOf<std::exception>([&] { c.Configuracoes().Geral().SetCodigoMunicipio(3170701); })
                  .find("não está associado a nenhum Provedor"),
              std::string::npos);
  }
  // These municipalities belong to the family but the catalogue has no address for them in either
  // environment. They must still get the provider, with empty addresses instead of another town's.
  for (int codigo : {3552809, 3506102, 3509007, 3528502, 3539806}) {
    SCOPED_TRACE(codigo);
    TVexaNFSeX c;
    c.Configuracoes().Geral().SetCodigoMunicipio(codigo);
    EXPECT_EQ(c.Configuracoes().Geral().Provedor, proConam);
    ASSERT_NE(dynamic_cast<TVexaNFSeProviderConam*>(c.Provider().get()), nullptr);
    EXPECT_EQ(c.Provider()->ConfigWebServices().Producao().Recepcionar, "");
    EXPECT_EQ(c.Provider()->ConfigWebServices().Homologacao().Recepcionar, "");
  }
  // Limeira's own address.
  TVexaNFSeX c;
  // The path names sp.limeira, which is this municipality, so here the address is kept.
  c.Configuracoes().Geral().SetCodigoMunicipio(3526902);
  ASSERT_NE(dynamic_cast<TVexaNFSeProviderConam*>(c.Provider().get()), nullptr);
  EXPECT_EQ(c.Provider()->ConfigWebServices().Producao().Recepcionar,
            "https://nfe.etransparencia.com.br/sp.limeira/webservice/aws_nfe.aspx");
}

// The generator over rows of its own: an address is kept where its path names the row's
// municipality (accents and blanks of the name aside), dropped where it names another,
// and an address of another shape stops the generator.
TEST(ConamCatalogo, GeneratorKeepsAnAddressOnlyForItsOwnMunicipality) {
  QV_REQUIRE_SHARED("data/provider-families.md");
  testsupport::TempDir dir;
  // The generator gets a data folder of its own in a temporary directory, so its rows are exactly
  // the ones written here and the project's real tables are not touched.
  const auto dados = dir / "data";
  std::filesystem::create_directories(dados);
  std::filesystem::copy_file(testsupport::SharedDir() / "data" / "provider-families.md",
                             dados / "provider-families.md");
  // Two of the names have accents and one a blank, because the generator must match São Roque with
  // "saoroque" in a path.
  testsupport::WriteFile(dados / "municipios.csv",
                         "ibge,uf,tom,nome\n3170701,MG,5405,Varginha\n3552809,SP,7249,Taboão da Serra\n"
                         "3550605,SP,7115,São Roque\n");
  // Sixteen columns. The rows below fill them by position, with r, c and p as fillers for the
  // source columns and an empty last field, so a new column must be added to the rows too.
  const std::string colunas =
      "ibge,city,uf,provider_family,family_norm,version,prod_url,hom_url,namespace,family_source_repo,"
      "family_source_commit,url_source_repo,url_source_path,url_commit,n_source_rows,other_families_in_older_sources\n";
  const std::string varginha = "https://nfe.teste/mg.varginha/webservice/aws_nfe.aspx";
  // Each call overwrites the table of providers with the rows given, runs the generator and
  // returns its exit code; Saida receives what it printed.
  auto gerar = [&](const std::string& Linhas, std::string& Saida) {
    testsupport::WriteFile(dados / "providers-public.csv", colunas + Linhas);
    return testsupport::RunCommand(testsupport::PythonShell() + " '" +
                                       (testsupport::SourceDir() / "tools" / "gen_catalogo_municipios.py").string() +
                                       "' --data '" + dados.string() + "' --out '" + (dir / "cat.ini").string() + "'",
                                   &Saida);
  };
  std::string saida;
  // Three cases in one run: an address naming its own town, the same address given to another
  // town, and a family under the name ETransparencia that must come out as Conam.
  ASSERT_EQ(gerar("3170701,Varginha,MG,CONAM,CONAM,," + varginha + ",,NFe,r,c,r,p,c,1,\n"
                  "3552809,Taboão da Serra,SP,CONAM,CONAM,," + varginha + ",,NFe,r,c,r,p,c,1,\n"
                  "3550605,São Roque,SP,ETransparencia,ETRANSPARENCIA,1,"
                  "https://nfe.teste/sp.saoroque/webservice/aws_nfe.aspx,,NFe,r,c,r,p,c,1,\n",
                  saida),
            0)
      << saida;
  const std::string ini = testsupport::ReadFile(dir / "cat.ini");
  auto secao = [&](const std::string& ibge) {
    // A section runs from its heading to the next blank line. For the last one there may be no
    // blank line; find then gives npos and substr stops at the end of the text, so the line ends
    // left over are cut off afterwards.
    const size_t i = ini.find("[" + ibge + "]");
    if (i == std::string::npos) return std::string("<ausente>");
    std::string r = ini.substr(i, ini.find("\r\n\r\n", i) - i);
    while (r.ends_with("\r\n")) r.resize(r.size() - 2);
    return r;
  };
  EXPECT_EQ(secao("3170701"), "[3170701]\r\nNome=Varginha\r\nUF=MG\r\nProvedor=Conam\r\nProRecepcionar=" + varginha);
  // Taboão da Serra came with Varginha's address, so it keeps its provider but has no
  // ProRecepcionar line. Its name is written without the accent.
  EXPECT_EQ(secao("3552809"), "[3552809]\r\nNome=Taboao da Serra\r\nUF=SP\r\nProvedor=Conam");
  EXPECT_EQ(secao("3550605"), "[3550605]\r\nNome=Sao Roque\r\nUF=SP\r\nProvedor=Conam\r\n"
                              "ProRecepcionar=https://nfe.teste/sp.saoroque/webservice/aws_nfe.aspx");

  // The path does not start with state and town, so the generator cannot tell whose address it is.
  // It must end with a non-zero code and name the municipality, instead of dropping the address
  // quietly.
  EXPECT_NE(gerar("3170701,Varginha,MG,CONAM,CONAM,,https://nfe.teste/varginha/nfse.asmx,,NFe,r,c,r,p,c,1,\n", saida),
            0);
  EXPECT_NE(saida.find("CONAM address of unknown shape (3170701)"), std::string::npos) << saida;
}

TEST(ConamCatalogo, AMunicipalityWithoutAddressSendsNothing) {
  OpcoesCenario o = Conam();
  // Leaves the scenario without service addresses, as for the municipalities that the catalogue
  // lists without one.
  o.ComEnderecos = false;
  Cenario s(o);
  s.c.ConsultarSituacao("P-77");
  const auto& r = s.c.WebService().ConsultaSituacao();
  // Stops the test if the error is not there, because the next line reads the first error's
  // description.
  ASSERT_EQ(CodigosErro(r), (std::vector<std::string>{"X999"}));
  EXPECT_NE(r.Erros().Items(0).Descricao.find("Não informado a URL de Produção"), std::string::npos);
  EXPECT_TRUE(s.http->Requisicoes().empty());
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
