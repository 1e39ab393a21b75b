// The SigISS family: the GerarNota writers of the three layouts (golden documents, the
// layout's rules), the reader (RPS written, read and written again; the flat note; the
// 1.03 mirror), the provider over the recording transport (golden requests of the three
// operations per version and environment, the checks, the escaping of the message
// values, the canned answers, the password kept out of the saved files) and the
// catalogue (generated and embedded).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FamiliasTesteSupport.hpp"
#include "GoldenFamiliasSupport.hpp"
#include "SigCorp.Provider.hpp"
#include "SigISS.GravarXml.hpp"
#include "SigISS.LerXml.hpp"
#include "SigISS.Provider.hpp"
#include "TestSupport.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// Namespace and action base of 1.00 and 1.01. It is also the RPS namespace that the configuration
// of every served version reports, 1.03 included.
constexpr const char* kUrn = "urn:sigiss_ws";
// Namespace and action base of the 1.03 requests; the canned answers of 1.03 still use the urn
// above.
constexpr const char* kLondrina = "http://iss.londrina.pr.gov.br/ws/v1_03";
// One value for every scenario, so the same text can be looked for in the messages, where it must
// be, and in the saved files, where it must not.
constexpr const char* kSenha = "s3nh@x";

// Production SOAP action only, as the catalogue gives it.
OpcoesCenario SigISS(const std::string& Versao = "", bool Producao = true) {
  // The homologation action is left empty, yet the request test expects the same action in both
  // environments, so the production one has to serve homologation too. The user is given with
  // punctuation on purpose: the 1.03 document must carry the bare digits.
  OpcoesCenario o;
  o.Provedor = "SigISS";
  o.Versao = Versao;
  o.Producao = Producao;
  o.WSUser = "123.456.789-09";
  o.WSSenha = kSenha;
  o.SoapAction = {Versao == "1.03" ? kLondrina : kUrn, ""};
  return o;
}

// Throws when the scenario has no provider or one of another family, so callers can use the
// reference without a check. It points into the scenario's component and must not outlive it.
TVexaNFSeProviderSigISS& Provedor(Cenario& s) {
  auto* p = dynamic_cast<TVexaNFSeProviderSigISS*>(s.c.Provider().get());
  if (!p) throw std::logic_error("sem provedor SigISS");
  return *p;
}

// An invoice with every field of both layouts filled.
TNFSe& Completa(Cenario& s, const std::string& Numero = "123") {
  // The returned reference is the invoice inside the component's list, not a copy: tests adjust it
  // after this call and the next Gerar or Emitir sees the change.
  TNFSe& n = s.NovaNota(Numero);
  n.IdentificacaoRps.Serie = "1";
  n.DataEmissaoRps = EncodeDate(2024, 3, 5);
  n.id_sis_legado = 77;
  // Written as the code "tt", which the layout test checks.
  n.SituacaoTrib = tsTibutadaNoTomador;
  n.Prestador.crc = "CRC123";
  n.Prestador.crc_estado = "SP";
  n.ConstrucaoCivil.CodigoObra = "OB1";
  n.ConstrucaoCivil.Art = "ART9";
  n.RpsSubstituido.Numero = "99";
  auto& sv = n.Servico;
  sv.ItemListaServico = "07.02";
  // The line break must be written as the single character "|" and come back as a line break when
  // the document is read.
  sv.Discriminacao = "Servico prestado\r\nSegunda linha";
  sv.xMunicipioIncidencia = "CAMPINAS";
  sv.CodigoMunicipio = "3509502";
  sv.CodigoPais = 1058;
  sv.MunicipioIncidencia = 3509502;
  auto& v = sv.Valores;
  v.ValorServicos = 1500;
  v.BaseCalculo = 1500;
  // The two rates differ so that a mix-up shows: 1.03 writes this one as "aliquota", the other
  // layouts write AliquotaSN as "aliquota_simples".
  v.Aliquota = 2.5;
  v.AliquotaSN = 4.75;
  // Equal to the amount times the rate, 1500 x 2.5% = 37.5, so the invoice is consistent in
  // itself.
  v.ValorIssRetido = 37.5;
  v.ValorPis = 9.75;
  v.ValorCofins = 45;
  v.ValorInss = 16.5;
  v.ValorIr = 22.5;
  v.ValorCsll = 15;
  auto& t = n.Tomador;
  // This type agrees with the CNPJ given below; the test of the taker's kind overrides both to
  // show which one decides.
  t.IdentificacaoTomador.Tipo = tpPJdoMunicipio;
  t.IdentificacaoTomador.CpfCnpj = "22.333.444/0001-55";
  t.IdentificacaoTomador.InscricaoEstadual = "110042490114";
  t.IdentificacaoTomador.InscricaoMunicipal = "4455";
  t.RazaoSocial = "CLIENTE & FILHOS LTDA";
  // The ampersand makes the golden files cover the escaping of text values.
  t.NomeFantasia = "CLIENTE";
  t.Endereco.Complemento = "SALA 2";
  t.Endereco.CEP = "01001-000";
  t.Contato.Email = "cliente@example.com";
  t.Contato.Telefone = "1133334444";
  return n;
}

// Writes the invoice at the given position and removes the XML declaration and outer blanks, so
// that results can be compared as plain strings. Writing also fills fields of the invoice, such as
// its identifier.
std::string Gerar(Cenario& s, int Indice = 0) {
  return RemoverDeclaracaoXML(Trim(s.c.NotasFiscais().Items(Indice)->GerarXML()));
}

// The local names of the element children of the root's first child.
std::vector<std::string> CamposDescricao(const std::string& Xml) {
  // The element is looked up by the name "DescricaoRps". When it is missing the list is empty, so
  // a test that checks for absent fields must first make sure the list is not empty, or it would
  // pass on a wrong document.
  TVexaXmlDocument d;
  d.LoadFromXml(Xml);
  std::vector<std::string> r;
  const TVexaXmlNode* desc = Filho(d.Root(), "DescricaoRps");
  if (!desc) return r;
  // Text and other nodes between the elements are skipped, which keeps the result a pure list of
  // field names in document order.
  for (const TVexaXmlNode* f : desc->Childrens())
    if (f->NodeType() == ntElement) r.push_back(f->LocalName());
  return r;
}

// The last n entries; the count is limited to the size, so a short list is returned whole and the
// iterator never moves before its beginning.
std::vector<std::string> Sufixo(const std::vector<std::string>& v, size_t n) {
  return std::vector<std::string>(v.end() - static_cast<std::ptrdiff_t>(std::min(n, v.size())), v.end());
}

bool Tem(const std::vector<std::string>& v, const std::string& x) { return std::find(v.begin(), v.end(), x) != v.end(); }

// An rpc answer in the service's form: the response element in the service namespace,
// typed items and the SOAP encoding array of the messages.
std::string Resposta(const std::string& Operacao, const std::string& Conteudo) {
  // Conteudo is inserted as it is and must already be valid XML. The namespace is the urn for
  // every version, so the 1.03 answers show that the reader does not need the Londrina namespace
  // on them.
  return "<ns1:" + Operacao +
         "Response xmlns:ns1=\"urn:sigiss_ws\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
         "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
         "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\" xmlns:tns=\"urn:sigiss_ws\">" +
         Conteudo + "</ns1:" + Operacao + "Response>";
}

// Mind the order: the error text is the second argument and the process the third, while the
// document has the process first. Nothing is escaped here, so a caller that wants "<" in a value
// has to pass "&lt;".
std::string Mensagem(const std::string& Id, const std::string& Erro, const std::string& Processo) {
  return "<item xsi:type=\"tns:tcEstruturaDescricaoErros\"><id xsi:type=\"xsd:string\">" + Id +
         "</id><DescricaoProcesso xsi:type=\"xsd:string\">" + Processo +
         "</DescricaoProcesso><DescricaoErro xsi:type=\"xsd:string\">" + Erro + "</DescricaoErro></item>";
}

// The declared array size stays 1 however many items are passed. The test of the messages puts
// several under it and expects each of them to be judged, so the reader must go by the items and
// not by the size.
std::string Mensagens(const std::string& Itens) {
  return "<DescricaoErros xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"tns:tcEstruturaDescricaoErros[1]\">" +
         Itens + "</DescricaoErros>";
}

// Carries both a reason text and a reason code, because the versions use different ones: 1.00 and
// 1.01 send the text, 1.03 the code.
TInfCancelamento Cancelamento(const std::string& Numero, const std::string& Motivo, const std::string& Codigo) {
  TInfCancelamento inf;
  inf.NumeroNFSe = Numero;
  inf.MotCancelamento = Motivo;
  inf.CodCancelamento = Codigo;
  inf.email = "fiscal@empresa.teste";
  return inf;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Writer

TEST(SigISS, GoldenRpsOfBothTables) {
  // An empty version means 1.00. The conjugated type has goldens of its own because in 1.00 it
  // changes the set of fields, while 1.03 keeps the same RPS block.
  struct Caso {
    const char* versao;
    TTipoRPS tipo;
    const char* golden;
  } casos[] = {
      {"", trRPS, "sigiss_rps_100.xml"},
      {"", trNFConjugada, "sigiss_rps_100_conjugada.xml"},
      {"1.01", trRPS, "sigiss_rps_101.xml"},
      {"1.03", trRPS, "sigiss_rps_103.xml"},
      {"1.03", trNFConjugada, "sigiss_rps_103_conjugada.xml"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.golden);
    Cenario s(SigISS(k.versao));
    // The type is set on the invoice that Completa has just added, before Gerar writes it.
    Completa(s).IdentificacaoRps.Tipo = k.tipo;
    ConferirGolden(k.golden, Gerar(s));
  }
}

// The layout's rules, shown on the element list and values of each table.
TEST(SigISS, WriterRulesOfTheLayouts) {
  // Day, month and year of the service. They close the document of a conjugated invoice in 1.00
  // and 1.01 and appear in no other combination tested here.
  const std::vector<std::string> servicoNoFim = {"dia_prest_servico", "mes_prest_servico", "ano_prest_servico"};
  const std::vector<std::string> blocoRps = {"rps_num", "rps_serie", "rps_tipo", "rps_dia", "rps_mes", "rps_ano"};
  for (const char* versao : {"", "1.01", "1.03"}) {
    const bool v103 = std::string(versao) == "1.03";
    // The coupon type is included to show that it is treated like a plain RPS; the conjugated type
    // alone is special, and not in 1.03.
    for (TTipoRPS tipo : {trRPS, trNFConjugada, trCupom}) {
      SCOPED_TRACE(std::string(versao) + " tipo " + std::to_string(tipo));
      Cenario s(SigISS(versao));
      Completa(s).IdentificacaoRps.Tipo = tipo;
      const std::string xml = Gerar(s);
      const std::vector<std::string> campos = CamposDescricao(xml);
      // Guards the absence checks below, which an empty list would satisfy.
      ASSERT_FALSE(campos.empty()) << xml;
      // For example, 1.01 with trNFConjugada gives false and the six RPS fields must be missing;
      // 1.03 with the same type gives true and they must be present.
      const bool comBloco = v103 || tipo != trNFConjugada;
      for (const std::string& c : blocoRps) EXPECT_EQ(Tem(campos, c), comBloco) << c;
      if (!v103 && tipo == trNFConjugada) {
        EXPECT_EQ(Sufixo(campos, 3), servicoNoFim);
      } else {
        for (const std::string& c : servicoNoFim) EXPECT_FALSE(Tem(campos, c)) << c;
      }
      EXPECT_FALSE(Tem(campos, "tomador_ramal"));
      EXPECT_FALSE(Tem(campos, "tomador_fax"));
      // Decimal comma, no thousands separator.
      EXPECT_EQ(TextoEm(xml, {"DescricaoRps", "valor"}), "1500,0000");
      // Field, source and number of decimals all change with the layout: 2.5 becomes "2,50" in
      // 1.03, and 4.75 becomes "4,7500" in the others.
      EXPECT_EQ(TextoEm(xml, {"DescricaoRps", v103 ? "aliquota" : "aliquota_simples"}), v103 ? "2,50" : "4,7500");
      // The identification differs too: 1.03 has the provider's "cpf" and no accountant's "crc",
      // the other two the reverse.
      EXPECT_EQ(Tem(campos, "cpf"), v103);
      EXPECT_EQ(Tem(campos, "crc"), !v103);
      if (v103) {
        // The digits of the configured user, "123.456.789-09", without the punctuation.
        EXPECT_EQ(TextoEm(xml, {"DescricaoRps", "cpf"}), "12345678909");
      }
      EXPECT_EQ(TextoEm(xml, {"DescricaoRps", "descricaoNF"}), "Servico prestado|Segunda linha");
      EXPECT_EQ(TextoEm(xml, {"DescricaoRps", "situacao"}), "tt");
      EXPECT_EQ(TextoEm(xml, {"DescricaoRps", "tomador_tipo"}), "3");
    }
  }
}

// The taker's kind is the one its CPF or CNPJ states, whatever Tipo says: a CPF is an
// identified person, a CNPJ a company, of the municipality when the taker is where the
// provider is; a company's own Tipo, a party abroad and a taker without either keep Tipo.
TEST(SigISS, TakerKindIsTheOneItsDocumentStates) {
  // Tipo is what the caller says and Documento what the taker shows; the expected code is the one
  // written when the two disagree.
  struct Caso {
    TTipoPessoa Tipo;
    const char* Documento;
    const char* Municipio;  // the taker's (the provider's is 3509502)
    const char* Esperado;
  };
  // In the first row eleven digits make the taker a person, "2", although Tipo says company. With
  // a CNPJ, 3509502 equals the provider's municipality and gives "3", while 3550308 differs and
  // gives "4". In the fifth row Tipo is already a company's, so "4" stays even though the
  // municipalities match. Without a document Tipo passes through as "1" or "5".
  const Caso casos[] = {{tpPJdoMunicipio, "123.456.789-09", "3509502", "2"},
                        {tpPFNaoIdentificada, "12345678909", "3509502", "2"},
                        {tpPF, "22.333.444/0001-55", "3509502", "3"},
                        {tpPFNaoIdentificada, "22333444000155", "3550308", "4"},
                        {tpPJforaMunicipio, "22333444000155", "3509502", "4"},
                        {tpPFNaoIdentificada, "", "3509502", "1"},
                        {tpPJforaPais, "", "", "5"}};
  for (const Caso& k : casos) {
    SCOPED_TRACE(std::string(k.Documento) + " " + k.Municipio);
    Cenario s(SigISS());
    TNFSe& n = Completa(s);
    // The choice between "3" and "4" compares two municipalities, so the provider's must be set as
    // well; Completa does not fill it.
    n.Prestador.Endereco.CodigoMunicipio = "3509502";
    n.Tomador.IdentificacaoTomador.Tipo = k.Tipo;
    n.Tomador.IdentificacaoTomador.CpfCnpj = k.Documento;
    n.Tomador.Endereco.CodigoMunicipio = k.Municipio;
    EXPECT_EQ(TextoEm(Gerar(s), {"DescricaoRps", "tomador_tipo"}), k.Esperado);
  }
}

// Optional amounts of 1.03 stay out when zero; an empty substituted RPS is still written,
// with its alert.
TEST(SigISS, ZeroRetentionsAndEmptySubstitutedRps) {
  for (const char* versao : {"", "1.03"}) {
    SCOPED_TRACE(versao);
    const bool v103 = std::string(versao) == "1.03";
    Cenario s(SigISS(versao));
    // A bare invoice and not Completa, so the retentions and the substituted RPS number have never
    // been filled.
    TNFSe& n = s.NovaNota("5");
    n.Servico.Valores.ValorPis = 0;
    const std::string xml = Gerar(s);
    const std::vector<std::string> campos = CamposDescricao(xml);
    // The older layouts write the amounts even when they are zero; in 1.03 a zero leaves the
    // element out.
    EXPECT_EQ(Tem(campos, "pis"), !v103);
    EXPECT_EQ(Tem(campos, "retencao_iss"), !v103);
    EXPECT_TRUE(Tem(campos, "rps_substituido"));
    // TextoEm gives "<ausente>" for a missing element, so the empty text confirms that the element
    // is there without content.
    EXPECT_EQ(TextoEm(xml, {"DescricaoRps", "rps_substituido"}), "");
    // The alert is kept on the invoice itself, as a side effect of Gerar.
    EXPECT_NE(s.c.NotasFiscais().Items(0)->Alertas.find("Numero do RPS Substituido"), std::string::npos)
        << s.c.NotasFiscais().Items(0)->Alertas;
  }
}

// Number and series are joined and brought to 15 characters from the right: "123" with "A" has
// four, so eleven zeros go in front. A number of 20 digits loses its first six when the series has
// one character.
TEST(SigISS, RpsIdentifierKeepsTheLast15Characters) {
  struct Caso {
    const char *numero, *serie, *id;
  } casos[] = {
      {"123", "A", "00000000000123A"},
      {"000123", "1", "000000000001231"},
      // Only the last fourteen digits of the number survive, then the series.
      {"12345678901234567890", "1", "789012345678901"},
      {"", "", "000000000000000"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.numero);
    EXPECT_EQ(TNFSeW_SigISS::IdentificadorRps(k.numero, k.serie), k.id);
  }
  Cenario s(SigISS());
  // The letter and the hyphen are dropped from the number, which leaves "42" and then the series
  // "B".
  TNFSe& n = s.NovaNota("R-42");
  n.IdentificacaoRps.Serie = "B";
  // Called for its effect on the invoice: writing the document is what fills InfID.ID, and n
  // refers to that same invoice.
  Gerar(s);
  EXPECT_EQ(n.InfID.ID, "00000000000042B");
}

// ---------------------------------------------------------------------------------------
// Reader

TEST(SigISS, RpsWrittenReadAndWrittenAgain) {
  // The round trip compares text and not fields: whatever the reader loses or changes appears as a
  // difference in the second document, without a list of fields to keep up to date here.
  for (const char* versao : {"", "1.01", "1.03"}) {
    for (TTipoRPS tipo : {trRPS, trNFConjugada, trCupom}) {
      // The minimal invoice covers the empty and omitted elements, which must not come back as
      // something the writer would then write.
      for (bool completa : {true, false}) {
        SCOPED_TRACE(std::string(versao) + " tipo " + std::to_string(tipo) + (completa ? " completa" : " minima"));
        Cenario s(SigISS(versao));
        TNFSe& n = completa ? Completa(s) : s.NovaNota("7");
        n.IdentificacaoRps.Tipo = tipo;
        // Day 31 cannot be taken for a month, so swapped parts would not survive the round trip.
        n.DataEmissaoRps = EncodeDate(2024, 12, 31);
        const std::string primeiro = Gerar(s);
        TNFSe lida;
        // Starts at the other kind, so the check below proves that LerXML sets it.
        TtpXML tipoLido = txmlNFSe;
        std::string tratado;
        ASSERT_TRUE(Provedor(s).LerXML(primeiro, lida, tipoLido, tratado));
        EXPECT_EQ(tipoLido, txmlRPS);
        std::string segundo, alertas;
        // The note that was read belongs to the test and not to the component, so it is written
        // through the provider directly. The result is therefore trimmed below in the way Gerar
        // does it.
        Provedor(s).GerarXml(lida, segundo, alertas);
        EXPECT_EQ(RemoverDeclaracaoXML(Trim(segundo)), primeiro);
      }
    }
  }
}

TEST(SigISS, ReaderOfTheFlatNote) {
  // The element "ISSRetido" may hold either an amount or a yes or no, and "StatusNFe" either a
  // code or a word. An expected date of 0 stands for "no date": "15-03-2024" with hyphens is in
  // none of the accepted orders.
  struct Caso {
    const char* nome;
    const char* status;
    const char* retido;
    const char* conversao;
    TStatusNFSe situacao;
    TnfseSituacaoTributaria iss;
    double valorRetido;
    TDateTime emissao;
  } casos[] = {
      {"cancelada por codigo", "2", "12,50", "2024-03-15 10:20:00", snCancelado, stRetencao, 12.5,
       EncodeDate(2024, 3, 15)},
      {"cancelada por texto", "Cancelada", "NAO", "15/03/2024", snCancelado, stNormal, 3, EncodeDate(2024, 3, 15)},
      {"normal", "1", "1.5", "15-03-2024", snNormal, stRetencao, 1.5, 0},
      {"retido sem valor", "", "SIM", "", snNormal, stRetencao, 0, 0},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(SigISS());
    // The link is escaped twice, as "&amp;amp;". Parsing the XML undoes one level and the reader
    // has to undo the second to arrive at a plain "&".
    const std::string xml =
        std::string("<Resposta><DadosNota><nota>321</nota><autenticidade>AB&lt;CD</autenticidade>") +
        "<StatusNFe>" + k.status + "</StatusNFe><ISSRetido>" + k.retido + "</ISSRetido><dt_conversao>" +
        k.conversao + "</dt_conversao><valor>1500,00</valor><base>1400</base><aliquota_atividade>2,5</aliquota_atividade>"
        "<iss>37,50</iss><descricao>Linha 1|Linha 2 com Nota</descricao><OpcaoSimples>NAO</OpcaoSimples>"
        "<LinkImpressao>https://x.teste/n?a=1&amp;amp;b=2</LinkImpressao><razao_tomador>CLIENTE</razao_tomador>"
        "<prestador_razao>EMPRESA</prestador_razao></DadosNota></Resposta>";
    TNFSe n;
    // Set beforehand to show what "NAO" does: it marks the ISS as not withheld and leaves this
    // amount alone, so 3 is still there. "SIM" carries no amount and must give 0, and "12,50"
    // replaces it with 12.5.
    n.Servico.Valores.ValorIssRetido = 3;
    // Starts as an RPS so that the detection of a note is visible in the check below.
    TtpXML tipo = txmlRPS;
    std::string tratado;
    ASSERT_TRUE(Provedor(s).LerXML(xml, n, tipo, tratado));
    EXPECT_EQ(tipo, txmlNFSe);
    EXPECT_EQ(n.Numero, "321");
    EXPECT_EQ(n.CodigoVerificacao, "AB<CD");
    EXPECT_EQ(n.SituacaoNfse, k.situacao);
    EXPECT_EQ(n.Servico.Valores.IssRetido, k.iss);
    EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorIssRetido, k.valorRetido);
    EXPECT_DOUBLE_EQ(n.DataEmissao, k.emissao);
    // "valor" is the amount of the services, "base" the base the document states; the
    // net amount, which it does not state, is the services' less the withheld ISS.
    EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorServicos, 1500);
    EXPECT_DOUBLE_EQ(n.Servico.Valores.BaseCalculo, 1400);
    EXPECT_DOUBLE_EQ(n.ValoresNfse.BaseCalculo, 1400);
    EXPECT_DOUBLE_EQ(n.Servico.Valores.Aliquota, 2.5);
    // The net follows whatever withheld amount the note ends up with: 1500 - 12.5 = 1487.5 in the
    // first case, and 1500 - 3 = 1497 in the second, from the amount set beforehand.
    EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorLiquidoNfse, 1500 - k.valorRetido);
    EXPECT_DOUBLE_EQ(n.ValoresNfse.ValorLiquidoNfse, 1500 - k.valorRetido);
    // The word "Nota" in the text must not disturb the reader, and "|" becomes a line break.
    EXPECT_EQ(n.Servico.Discriminacao, "Linha 1\r\nLinha 2 com Nota");
    EXPECT_EQ(n.OptanteSimplesNacional, snNao);
    EXPECT_EQ(n.Link, "https://x.teste/n?a=1&b=2");
    EXPECT_EQ(n.Tomador.RazaoSocial, "CLIENTE");
    EXPECT_EQ(n.Prestador.RazaoSocial, "EMPRESA");
  }
}

// A note without "base" has the amount of the services as its base, as the layout reads
// it; one whose "base" is left empty has it too, and says so.
TEST(SigISS, ReaderOfTheFlatNoteWithoutBase) {
  // The note states no net amount: computed, and told.
  const std::string kLiquido = "Valor calculado em ValorLiquidoNfse da NFS-e 321: 1.500,00 (serviços menos retenções e descontos)";
  // The alerts are compared as a whole list, so their order and exact wording count as well as
  // their presence.
  struct Caso {
    const char* base;
    std::vector<std::string> alertas;
  } casos[] = {{"", {kLiquido}},
               {"<base></base>", {"Valor ilegível em DadosNota/base da NFS-e 321: \"\" (tomado de valor: 1.500,00)", kLiquido}}};
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.base);
    Cenario s(SigISS());
    TNFSe n;
    // The reader is created directly and not through LerXML because its list of alerts is needed.
    // It fills n by reference, so n has to stay alive for as long as the reader is used.
    auto leitor = Provedor(s).CriarLeitorXml(n);
    leitor->Arquivo = std::string("<Resposta><DadosNota><nota>321</nota><ISSRetido>NAO</ISSRetido><valor>1500,00</valor>") +
                      k.base + "<iss>37,50</iss></DadosNota></Resposta>";
    leitor->LerXml();
    // Must run after LerXml and before the list is looked at: the alerts on values are complete
    // only then.
    leitor->ConcluirAlertasDeValores();
    // Both places that hold the base must agree on the 1500 of "valor", whether "base" is missing
    // or empty.
    EXPECT_DOUBLE_EQ(n.Servico.Valores.BaseCalculo, 1500);
    EXPECT_DOUBLE_EQ(n.ValoresNfse.BaseCalculo, 1500);
    EXPECT_EQ(leitor->ListaDeAlertas, k.alertas);
  }
}

TEST(SigISS, ReaderOfThe103Mirror) {
  // Under the root EspelhoNfse the status decides, 2 for cancelled and 1 for normal. Under another
  // root with an empty status the note is expected as cancelled.
  struct Caso {
    const char* raiz;
    const char* status;
    TStatusNFSe situacao;
  } casos[] = {{"EspelhoNfse", "2", snCancelado}, {"EspelhoNfse", "1", snNormal}, {"Outro", "", snCancelado}};
  for (const Caso& k : casos) {
    SCOPED_TRACE(std::string(k.raiz) + " " + k.status);
    Cenario s(SigISS("1.03"));
    // The amounts use a decimal point here, while the flat note of the older layouts uses a comma.
    const std::string xml = std::string("<") + k.raiz +
                            "><Nfse><IdentificacaoNfse><Numero>88</Numero><CodigoVerificacao>V1</CodigoVerificacao>"
                            "<DataEmissao>2024-05-02</DataEmissao><StatusNfse>" + k.status +
                            "</StatusNfse></IdentificacaoNfse><DadosNfse><PrestadorRazaoSocial>EMPRESA</PrestadorRazaoSocial>"
                            "<ValorServicos>200.00</ValorServicos><ValorLiquidoNfse>190.00</ValorLiquidoNfse>"
                            "<Aliquota>2.00</Aliquota><IssRetido>false</IssRetido>"
                            "<Discriminacao>Nota de servico|segunda</Discriminacao>"
                            "<TomadorRazaoSocial>CLIENTE</TomadorRazaoSocial><OptanteSimplesNacional>true"
                            "</OptanteSimplesNacional><RpsNumero>7</RpsNumero></DadosNfse></Nfse></" + k.raiz + ">";
    TNFSe n;
    TtpXML tipo = txmlRPS;
    std::string tratado;
    ASSERT_TRUE(Provedor(s).LerXML(xml, n, tipo, tratado));
    EXPECT_EQ(tipo, txmlEspelho);
    EXPECT_EQ(n.Numero, "88");
    EXPECT_EQ(n.SituacaoNfse, k.situacao);
    EXPECT_DOUBLE_EQ(n.DataEmissao, EncodeDate(2024, 5, 2));
    EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorServicos, 200);
    // The document states its net amount, so 190 is taken as it is; the services less the
    // retention would have given 200, as no ISS is withheld.
    EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorLiquidoNfse, 190);
    EXPECT_EQ(n.Servico.Valores.IssRetido, stNormal);
    EXPECT_EQ(n.Servico.Discriminacao, "Nota de servico\r\nsegunda");
    // The mirror's name of the taker is read into NomeFantasia, while the flat note's goes to
    // RazaoSocial.
    EXPECT_EQ(n.Tomador.NomeFantasia, "CLIENTE");
    EXPECT_EQ(n.OptanteSimplesNacional, snSim);
  }
}

TEST(SigISS, ReaderDatesAndEmptyTexts) {
  // Zero is the result for whatever is not a real date. 2024 is a leap year and 2023 is not, so 29
  // February is accepted in the first and refused in the second; 31 April exists in no year. A
  // time after the date is dropped in both orders.
  struct Caso {
    const char *texto;
    TDateTime data;
  } casos[] = {{"2024-02-29T10:00", EncodeDate(2024, 2, 29)},
               {"29/02/2024 10:00", EncodeDate(2024, 2, 29)},
               {"2023-02-29", 0},
               {"31/04/2024", 0},
               {"ontem", 0},
               {"", 0}};
  for (const Caso& k : casos) EXPECT_DOUBLE_EQ(TNFSeR_SigISS::DataDoTexto(k.texto), k.data) << k.texto;
  // The parts go through the same calendar check as the text: each of 31, 02 and 2024 is plausible
  // alone, but together they are no date.
  EXPECT_DOUBLE_EQ(TNFSeR_SigISS::DataDasPartes("31", "02", "2024"), 0);
  EXPECT_DOUBLE_EQ(TNFSeR_SigISS::DataDasPartes("", "", ""), 0);
  EXPECT_DOUBLE_EQ(TNFSeR_SigISS::DataDasPartes("05", "03", "2024"), EncodeDate(2024, 3, 5));

  Cenario s(SigISS());
  TNFSe n;
  TtpXML tipo = txmlRPS;
  std::string tratado;
  // An empty document is an exception and not a false return, so callers of LerXML have to be
  // ready for both.
  EXPECT_EQ(testsupport::MessageOf<Exception>([&] { Provedor(s).LerXML("", n, tipo, tratado); }),
            "Arquivo xml não carregado.");
}

// ---------------------------------------------------------------------------------------
// Provider

TEST(SigISS, FactoryServesOnly100101And103) {
  struct Caso {
    const char* versao;
    int classe;  // 0: 1.00, 1: 1.01, 3: 1.03, -1: none
  } casos[] = {{"", 0}, {"1.00", 0}, {"1.01", 1}, {"1.03", 3}, {"1.02", -1}, {"2.03", -1}};
  // The empty version and "1.00" must lead to the same class.
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.versao);
    Cenario s(SigISS(k.versao));
    auto* p = s.c.Provider().get();
    // For a version the family does not have, the component gives no provider. The loop then moves
    // on, because the checks below use the pointer.
    if (k.classe < 0) {
      EXPECT_EQ(p, nullptr);
      continue;
    }
    ASSERT_NE(dynamic_cast<TVexaNFSeProviderSigISS*>(p), nullptr);
    // Each comparison is checked in both directions: a 1.00 provider must be neither of the two
    // derived classes, and a 1.03 provider must not pass as a 1.01 one. Deriving one of them from
    // the other would break this.
    EXPECT_EQ(dynamic_cast<TVexaNFSeProviderSigISS101*>(p) != nullptr, k.classe == 1);
    EXPECT_EQ(dynamic_cast<TVexaNFSeProviderSigISS103*>(p) != nullptr, k.classe == 3);
    const TConfigGeral& g = p->ConfigGeral();
    EXPECT_EQ(g.Layout, loProprio);
    EXPECT_EQ(g.ModoEnvio, meUnitario);
    EXPECT_EQ(g.QuebradeLinha, "|");
    EXPECT_FALSE(g.UseCertificateHTTP);
    EXPECT_TRUE(g.Autenticacao().RequerLogin);
    // The list is exact, so a service added to the provider by accident also fails the test.
    EXPECT_EQ(ServicosOferecidos(*p), (std::vector<std::string>{"EnviarUnitario", "ConsultarNfse", "CancelarNfse"}));
    // Holds for 1.03 too, although its requests declare the Londrina namespace.
    EXPECT_EQ(p->ConfigMsgDados().XmlRps().xmlns, kUrn);
  }
}

// The three operations of each version in both environments: address, SOAP action, the
// envelope's declarations and the message as the body, as sent.
TEST(SigISS, GoldenRequestsPerVersionAndEnvironment) {
  for (const char* versao : {"", "1.01", "1.03"}) {
    const bool v103 = std::string(versao) == "1.03";
    const std::string base = v103 ? kLondrina : kUrn;
    for (bool producao : {true, false}) {
      SCOPED_TRACE(std::string(versao) + (producao ? " producao" : " homologacao"));
      Cenario s(SigISS(versao, producao));
      // Collects the description of the three requests in the order they are made; the golden file
      // is compared once, at the end, so reordering the calls below changes its content.
      std::string tabela;
      // Looks at the last request of the transport and must be called right after its operation. A
      // failed ASSERT in it leaves the lambda alone and not the test, so the following operations
      // still run.
      auto conferir = [&](const std::string& Operacao, const TNFSeWebserviceResponse& r) {
        ASSERT_EQ(CodigosErro(r), std::vector<std::string>{});
        const TDFeHttpTeste::Requisicao& req = s.Ultima();
        EXPECT_EQ(req.URL, producao ? kURLProducao : kURLHomologacao);
        // The same base in homologation, where the scenario configures no action.
        EXPECT_EQ(req.Header("SOAPAction"), base + "#" + Operacao);
        EXPECT_EQ(CorpoSoap(req.Body), r.ArquivoEnvio);
        const std::string inicio = InicioEnvelope(req.Body);
        EXPECT_NE(inicio.find("xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""), std::string::npos);
        EXPECT_NE(inicio.find("xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""), std::string::npos);
        EXPECT_NE(inicio.find("xmlns:urn=\"" + base + "\""), std::string::npos) << inicio;
        // An empty default namespace would take the elements out of the namespace the service
        // expects; it tends to appear when a document is moved into another one.
        EXPECT_EQ(req.Body.find("xmlns=\"\""), std::string::npos);
        EXPECT_FALSE(req.CertificadoCliente);
        tabela += DescreverRequisicao(Operacao, req);
      };
      Completa(s, "10");
      // The transport gives the queued answers in order.
      s.Responder(Resposta("GerarNota", "<RetornoNota><Resultado>1</Resultado><Nota>5</Nota></RetornoNota>"));
      s.Responder(Resposta(v103 ? "ConsultarNfseServicoPrestado" : "ConsultarNotaPrestador",
                           "<DadosNota><nota>5</nota></DadosNota>"));
      s.Responder(Resposta("CancelarNota", "<RetornoNota><Resultado>1</Resultado></RetornoNota>"));
      s.c.Emitir("1", meUnitario, false);
      conferir("GerarNota", s.c.WebService().Emite());
      // The number given to Completa, which proves that the message carries the invoice and not
      // just the frame around it.
      EXPECT_EQ(TextoEm(CorpoSoap(s.Ultima().Body), {"DescricaoRps", "rps_num"}), "10");

      s.c.ConsultarNFSePorNumero("5");
      conferir(v103 ? "ConsultarNfseServicoPrestado" : "ConsultarNotaPrestador", s.c.WebService().ConsultaNFSe());

      TInfCancelamento inf = Cancelamento("5", "Erro de digitacao", "2");
      s.c.CancelarNFSe(inf);
      conferir("CancelarNota", s.c.WebService().CancelaNFSe());

      ASSERT_EQ(s.http->Requisicoes().size(), 3u);
      // An empty version has a terminating zero as its first character, so the test on versao[0]
      // picks "100" for it and "101" for "1.01". An example is
      // "sigiss101_requisicoes_homologacao.txt".
      ConferirGolden(std::string("sigiss") + (v103 ? "103" : versao[0] ? "101" : "100") + "_requisicoes_" +
                         (producao ? "producao" : "homologacao") + ".txt",
                     tabela);
    }
  }
}

// The query and cancellation messages of each version: the elements and where the
// namespace is.
TEST(SigISS, QueryAndCancellationMessagesPerVersion) {
  // Each path leads to the value that tells the versions apart; the element of the reason and that
  // of the login are in different places.
  struct Caso {
    const char* versao;
    std::vector<std::string> caminhoCancela;
    std::vector<std::string> caminhoConsulta;
    const char* ns;
  };
  const Caso casos[] = {
      {"", {"DadosCancelaNota", "motivo"}, {"DadosPrestador", "senha"}, kUrn},
      {"1.01", {"DescricaoCancelaNota", "motivo"}, {"DadosPrestador", "senha"}, kUrn},
      {"1.03", {"DescricaoCancelaNota", "cod_cancelamento"}, {"ConsultarNfseServicoPrestadoEnvio", "senha"}, kLondrina},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.versao);
    Cenario s(SigISS(k.versao));
    // The answers in this test are empty and their outcome is not looked at: ArquivoEnvio is kept
    // whatever the service replies.
    s.Responder(Resposta("CancelarNota", ""));
    // The reason has both characters that would break the message if it were joined in without
    // escaping.
    TInfCancelamento inf = Cancelamento("321", "A & B < C", "2");
    s.c.CancelarNFSe(inf);
    const std::string cancela = s.c.WebService().CancelaNFSe().ArquivoEnvio;
    TVexaXmlDocument d;
    d.LoadFromXml(cancela);
    EXPECT_EQ(d.Root()->LocalName(), "CancelarNota");
    // A search from the end limited to position 0 means "starts with". The closing "><" also makes
    // sure that the root has no other attribute and that an element follows at once.
    EXPECT_EQ(cancela.rfind("<CancelarNota xmlns=\"" + std::string(k.ns) + "\"><", 0), 0u) << cancela;
    // 1.03 sends the code "2" and the other versions the reason, read back with its "&" and "<"
    // intact.
    EXPECT_EQ(TextoEm(cancela, k.caminhoCancela), std::string(k.versao) == "1.03" ? "2" : "A & B < C");
    std::vector<std::string> filhos;
    for (const TVexaXmlNode* f : d.Root()->Childrens()) filhos.push_back(f->LocalName());
    // Names of the grandchildren of the root, in one list across the children. In 1.01 this joins
    // the fields of the provider with those of the cancellation, so the expected list equals the
    // one of 1.00 although the structure differs.
    std::vector<std::string> netos;
    for (const TVexaXmlNode* f : d.Root()->Childrens())
      for (const TVexaXmlNode* g : f->Childrens()) netos.push_back(g->LocalName());
    if (std::string(k.versao) == "") {
      EXPECT_EQ(filhos, std::vector<std::string>{"DadosCancelaNota"});
      EXPECT_EQ(netos, (std::vector<std::string>{"ccm", "cnpj", "senha", "nota", "motivo", "email"}));
    } else if (std::string(k.versao) == "1.01") {
      EXPECT_EQ(filhos, (std::vector<std::string>{"DadosPrestador", "DescricaoCancelaNota"}));
      EXPECT_EQ(netos, (std::vector<std::string>{"ccm", "cnpj", "senha", "nota", "motivo", "email"}));
    } else {
      EXPECT_EQ(filhos, std::vector<std::string>{"DescricaoCancelaNota"});
      EXPECT_EQ(netos,
                (std::vector<std::string>{"ccm", "cnpj", "cpf", "senha", "nota", "cod_cancelamento", "email"}));
    }
    // The password is in the first child in every version, whatever the name of that child is.
    EXPECT_EQ(TextoEm(cancela, {filhos.front(), "senha"}), kSenha);

    s.Responder(Resposta("ConsultarNotaPrestador", ""));
    // A number that is no number, to show that the query escapes its values too.
    s.c.ConsultarNFSePorNumero("9<9");
    const std::string consulta = s.c.WebService().ConsultaNFSe().ArquivoEnvio;
    TVexaXmlDocument q;
    q.LoadFromXml(consulta);
    const std::string raizConsulta =
        std::string(k.versao) == "1.03" ? "ConsultarNfseServicoPrestado" : "ConsultarNotaPrestador";
    EXPECT_EQ(consulta.rfind("<" + raizConsulta + " xmlns=\"" + k.ns + "\"><", 0), 0u) << consulta;
    EXPECT_EQ(TextoEm(consulta, k.caminhoConsulta), kSenha);
    // In 1.00 and 1.01 the number is directly under the root, beside the provider's data; in 1.03
    // it is in the same element as the login.
    const std::vector<std::string> numero = std::string(k.versao) == "1.03"
                                                ? std::vector<std::string>{"ConsultarNfseServicoPrestadoEnvio", "numero_nfse"}
                                                : std::vector<std::string>{"Nota"};
    EXPECT_EQ(TextoEm(consulta, numero), "9<9");
  }
}

// Request checks: one error, nothing sent.
TEST(SigISS, RequestChecksStopBeforeSending) {
  // Each case leaves out one value, so the expected code points to that check alone. The reason
  // and the code are tested crosswise: 1.00 and 1.01 fail without the reason though a code is
  // given, and 1.03 fails without the code though a reason is given.
  struct Caso {
    const char* nome;
    const char* versao;
    bool cancelamento;
    const char *numero, *motivo, *codigo, *usuario, *senha;
    const char* erro;
  } casos[] = {
      {"cancelamento sem numero", "", true, "", "m", "1", "u", "p", "X108"},
      {"cancelamento 1.00 sem motivo", "", true, "5", "", "1", "u", "p", "X110"},
      {"cancelamento 1.01 sem motivo", "1.01", true, "5", "", "1", "u", "p", "X110"},
      {"cancelamento 1.03 sem codigo", "1.03", true, "5", "m", "", "u", "p", "X109"},
      {"consulta sem numero", "1.03", false, "", "", "", "u", "p", "X108"},
      {"consulta 1.03 sem usuario", "1.03", false, "5", "", "", "", "p", "X119"},
      {"consulta 1.03 sem senha", "1.03", false, "5", "", "", "u", "", "X120"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    OpcoesCenario o = SigISS(k.versao);
    o.WSUser = k.usuario;
    o.WSSenha = k.senha;
    Cenario s(o);
    // Set in both branches below. It points at a response that the component keeps, so it is valid
    // while the scenario lives.
    const TNFSeWebserviceResponse* r;
    if (k.cancelamento) {
      TInfCancelamento inf = Cancelamento(k.numero, k.motivo, k.codigo);
      s.c.CancelarNFSe(inf);
      r = &s.c.WebService().CancelaNFSe();
    } else {
      s.c.ConsultarNFSePorNumero(k.numero);
      r = &s.c.WebService().ConsultaNFSe();
    }
    // The whole list is compared: a check that fails must not let the later ones add errors of
    // their own.
    EXPECT_EQ(CodigosErro(*r), std::vector<std::string>{k.erro});
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
}

TEST(SigISS, WithoutSoapActionInTheCatalogueNothingIsSent) {
  OpcoesCenario o = SigISS();
  // Both environments are cleared, because the production action would otherwise be enough.
  o.SoapAction = {"", ""};
  Cenario s(o);
  Completa(s);
  s.c.Emitir("1", meUnitario, false);
  const auto& r = s.c.WebService().Emite();
  ASSERT_EQ(CodigosErro(r), std::vector<std::string>{"X999"});
  // The code X999 is a general one, so the text has to name the setting that is missing.
  EXPECT_NE(r.Erros().Items(0).Descricao.find("ProSoapAction"), std::string::npos) << r.Erros().Items(0).Descricao;
  EXPECT_TRUE(s.http->Requisicoes().empty());
}

// The service's messages: errors, alerts (an "A" code, a success text) and dropped items.
TEST(SigISS, AnswerMessagesBecomeErrorsAlertsOrNothing) {
  Cenario s(SigISS());
  Completa(s);
  // Expected item by item: E12 is an error; A12 an alert for the letter of its code; E1 is dropped
  // for its empty process, in spite of the success text; E2 has the same text with a process and
  // becomes an alert; so does E3, whose process is unescaped to "Emissao <x> & mais"; E4 reports a
  // failure but has no process, and is dropped too.
  s.Responder(Resposta(
      "GerarNota",
      "<RetornoNota xsi:type=\"tns:tcRetornoNota\"><Resultado xsi:type=\"xsd:int\">0</Resultado></RetornoNota>" +
          Mensagens(Mensagem("E12", "CNPJ invalido", "Emissao de nota") +
                    Mensagem("A12", "Aliquota ajustada", "Emissao de nota") +
                    Mensagem("E1", "Nota gerada com sucesso", "") +
                    Mensagem("E2", "Nota gerada com sucesso", "Emissao de nota") +
                    Mensagem("E3", "Sem erros", "Emissao &lt;x&gt; &amp; mais") +
                    Mensagem("E4", "Falha", ""))));
  s.c.Emitir("1", meUnitario, false);
  const auto& r = s.c.WebService().Emite();
  // The items hold code, process and error text, so the last two are in the opposite order to the
  // arguments of Mensagem.
  EXPECT_EQ(Itens(r.Erros()), (std::vector<Item>{{"E12", "Emissao de nota", "CNPJ invalido"}}));
  EXPECT_EQ(Itens(r.Alertas()), (std::vector<Item>{{"A12", "Emissao de nota", "Aliquota ajustada"},
                                                   {"E2", "Emissao de nota", "Nota gerada com sucesso"},
                                                   {"E3", "Emissao <x> & mais", "Sem erros"}}));
  // Success follows "Resultado", which is 0 here, and the raw value stays in Situacao.
  EXPECT_FALSE(r.Sucesso);
  EXPECT_EQ(r.Situacao, "0");
}

TEST(SigISS, EmissionAndCancellationAnswers) {
  Cenario s(SigISS());
  Completa(s);
  // The message has neither a code nor an error text, only "Sem erros" as its process. It must end
  // as an alert, so that a successful emission does not show an error.
  s.Responder(Resposta("GerarNota",
                       "<RetornoNota><Resultado>1</Resultado><Nota>555</Nota><autenticidade>XYZ</autenticidade>"
                       "<LinkImpressao>https://x.teste/imp?n=555&amp;amp;c=XYZ</LinkImpressao></RetornoNota>" +
                           Mensagens(Mensagem("", "", "Sem erros"))));
  s.Responder(Resposta("CancelarNota", "<RetornoNota><Resultado>1</Resultado><Nota>555</Nota></RetornoNota>"));
  // An envelope with an empty body.
  s.ResponderTexto(EnvelopeResposta(""));
  s.c.Emitir("1", meUnitario, false);
  const auto& e = s.c.WebService().Emite();
  EXPECT_EQ(CodigosErro(e), std::vector<std::string>{});
  EXPECT_TRUE(e.Sucesso);
  EXPECT_EQ(e.Situacao, "1");
  EXPECT_EQ(e.NumeroNota, "555");
  // The service's authenticity code is given as the protocol of the emission.
  EXPECT_EQ(e.Protocolo, "XYZ");
  EXPECT_EQ(e.Link, "https://x.teste/imp?n=555&c=XYZ");
  EXPECT_EQ(Itens(e.Alertas()), (std::vector<Item>{{"", "Sem erros", ""}}));

  // The code may be empty because 1.00 asks for the reason only.
  TInfCancelamento inf = Cancelamento("555", "Erro", "");
  s.c.CancelarNFSe(inf);
  const auto& c = s.c.WebService().CancelaNFSe();
  EXPECT_TRUE(c.Sucesso);
  EXPECT_EQ(c.Situacao, "1");
  EXPECT_EQ(c.NumeroNota, "555");

  // Takes the third queued answer. An envelope with nothing in its body is reported as X201 and
  // must not be taken for a cancellation.
  s.c.CancelarNFSe(inf);
  EXPECT_EQ(CodigosErro(s.c.WebService().CancelaNFSe()), std::vector<std::string>{"X201"})
      << s.http->Requisicoes().size() << " [" << s.c.WebService().CancelaNFSe().ArquivoRetorno << "]";
}

// A query by NFS-e number answers what the caller did not send: its note is an invoice
// of its own, beside the invoice of its RPS (which stays as it was).
TEST(SigISS, Query100LoadsTheNoteAsAnInvoiceOfItsOwnOrRecordsX203) {
  Cenario s(SigISS());
  // The invoice of RPS 10 is loaded beforehand, and the answer names the same RPS; without it the
  // test could not show that the two are kept apart.
  Completa(s, "10");
  s.Responder(Resposta("ConsultarNotaPrestador",
                       "<DadosNota xsi:type=\"tns:tcDadosNota\"><nota>321</nota><num_rps>10</num_rps>"
                       "<StatusNFe>2</StatusNFe><autenticidade>AB&lt;1</autenticidade><valor>1500,00</valor>"
                       "<ISSRetido>NAO</ISSRetido><LinkImpressao>https://x.teste/?a=1&amp;amp;b=2</LinkImpressao>"
                       "</DadosNota>"));
  s.Responder(Resposta("ConsultarNotaPrestador", Mensagens(Mensagem("E9", "Nota nao encontrada", "Consulta"))));
  s.c.ConsultarNFSePorNumero("321");
  const auto& r = s.c.WebService().ConsultaNFSe();
  EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
  EXPECT_EQ(r.NumeroNota, "321");
  EXPECT_EQ(r.NumeroRps, "10");
  EXPECT_EQ(r.Situacao, "2");
  EXPECT_EQ(r.CodigoVerificacao, "AB<1");
  EXPECT_EQ(r.Link, "https://x.teste/?a=1&b=2");
  ASSERT_EQ(s.c.NotasFiscais().Count(), 2);
  // The number is still empty: the query must not write the returned 321 into the invoice that was
  // waiting for its own.
  EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().Numero, "");
  const TNFSe& n = s.c.NotasFiscais().Items(1)->NFSe();
  EXPECT_EQ(n.Numero, "321");
  EXPECT_EQ(n.CodigoVerificacao, "AB<1");
  // The response keeps the service's raw "2", while the loaded invoice has it translated.
  EXPECT_EQ(n.SituacaoNfse, snCancelado);

  s.c.ConsultarNFSePorNumero("999");
  const auto& semNota = s.c.WebService().ConsultaNFSe();
  // The message of the service comes first, followed by the component's own error for an answer
  // without a note.
  EXPECT_EQ(CodigosErro(semNota), (std::vector<std::string>{"E9", "X203"}));
  EXPECT_FALSE(semNota.Sucesso);
  // A failed query neither adds an invoice nor removes the ones already loaded.
  EXPECT_EQ(s.c.NotasFiscais().Count(), 2);
}

TEST(SigISS, Query103LoadsTheMirror) {
  Cenario s(SigISS("1.03"));
  Completa(s, "7");
  const std::string espelho =
      "<EspelhoNfse><Nfse><IdentificacaoNfse><Numero>88</Numero><CodigoVerificacao>V1</CodigoVerificacao>"
      "<StatusNfse>2</StatusNfse><LinkImpressao>https://x.teste/?n=88&amp;amp;v=V1</LinkImpressao>"
      "</IdentificacaoNfse><DadosNfse><RpsNumero>7</RpsNumero><ValorServicos>200.00</ValorServicos>"
      "<Discriminacao>Nota fiscal de servico</Discriminacao></DadosNfse></Nfse></EspelhoNfse>";
  // The mirror comes wrapped in RetornoNota, so the provider has to find it inside the answer and
  // not at its root.
  s.Responder(Resposta("ConsultarNfseServicoPrestado", "<RetornoNota>" + espelho + "</RetornoNota>"));
  // Without the invoice data nothing is loaded.
  s.Responder(Resposta("ConsultarNfseServicoPrestado",
                       "<RetornoNota><EspelhoNfse><Nfse><IdentificacaoNfse><Numero>89</Numero></IdentificacaoNfse>"
                       "</Nfse></EspelhoNfse></RetornoNota>"));
  s.c.ConsultarNFSePorNumero("88");
  const auto& r = s.c.WebService().ConsultaNFSe();
  EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
  EXPECT_EQ(r.NumeroNota, "88");
  EXPECT_EQ(r.CodigoVerificacao, "V1");
  EXPECT_EQ(r.Situacao, "2");
  EXPECT_EQ(r.Link, "https://x.teste/?n=88&v=V1");
  // An invoice of its own, beside the invoice of RPS 7.
  ASSERT_EQ(s.c.NotasFiscais().Count(), 2);
  EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().Numero, "");
  const TNFSe& n = s.c.NotasFiscais().Items(1)->NFSe();
  // The kind is kept on the invoice, so later code can tell a mirror from a note in the flat form.
  EXPECT_EQ(n.tpXML, txmlEspelho);
  EXPECT_EQ(n.Numero, "88");
  EXPECT_EQ(n.SituacaoNfse, snCancelado);
  EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorServicos, 200);

  s.c.ConsultarNFSePorNumero("89");
  // The number is still reported, as the identification was there; it is the missing DadosNfse
  // that keeps the invoice from being loaded.
  EXPECT_EQ(s.c.WebService().ConsultaNFSe().NumeroNota, "89");
  EXPECT_EQ(s.c.NotasFiscais().Count(), 2);
}

// The password the RPS and the messages carry is in no saved file and not in the notes'
// RPS text.
TEST(SigISS, PasswordIsMaskedInSavedFiles) {
  for (const char* versao : {"", "1.03"}) {
    SCOPED_TRACE(versao);
    Cenario s(SigISS(versao));
    // The three settings are separate and each may write files of its own, so all of them are on
    // to have every kind of saved file searched.
    s.c.Configuracoes().Geral().Salvar = true;
    s.c.Configuracoes().WebServices().Salvar = true;
    s.c.Configuracoes().Arquivos().Salvar = true;
    Completa(s);
    s.Responder(Resposta("GerarNota", "<RetornoNota><Resultado>1</Resultado></RetornoNota>"));
    s.Responder(Resposta("CancelarNota", ""));
    s.c.Emitir("1", meUnitario, false);
    // Masking must not touch the request itself. The ">" and "<" around the value make sure it is
    // the whole content of an element. This has to be read before the cancellation, which becomes
    // the last request.
    EXPECT_NE(CorpoSoap(s.Ultima().Body).find(std::string(">") + kSenha + "<"), std::string::npos);
    TInfCancelamento inf = Cancelamento("5", "m", "1");
    s.c.CancelarNFSe(inf);
    EXPECT_EQ(s.c.NotasFiscais().Items(0)->XmlRps.find(kSenha), std::string::npos);
    // The minimum counts matter: if nothing were saved, a search for the password would find
    // nothing and the test would prove nothing.
    const ArquivosSalvos a = ConferirArquivosSalvos(s.dir.path(), {kSenha}, "********");
    EXPECT_GE(a.Total, 3);
    EXPECT_GE(a.Mascarados, 2);
  }
}

// ---------------------------------------------------------------------------------------
// Catalogue

TEST(SigISSCatalogo, EmbeddedCatalogue) {
  // One municipality for each version, so the three provider classes are reached through the
  // catalogue and not through options of the test.
  struct Caso {
    int codigo;
    TVersaoNFSe versao;
    const char* soapAction;
  } casos[] = {{3522604, ve100, kUrn}, {4315602, ve101, kUrn}, {4113700, ve103, kLondrina}};
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.codigo);
    // The component is used without a scenario, because a scenario sets the provider and the
    // version itself and would hide what the embedded catalogue says.
    TVexaNFSeX c;
    // Choosing the municipality is what selects provider, version and addresses; nothing else is
    // configured.
    c.Configuracoes().Geral().SetCodigoMunicipio(k.codigo);
    auto* p = dynamic_cast<TVexaNFSeProviderSigISS*>(c.Provider().get());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(c.Configuracoes().Geral().Versao, k.versao);
    EXPECT_EQ(p->ConfigWebServices().Producao().SoapAction, k.soapAction);
    // The catalogue has no homologation action, which is the situation the SigISS helper
    // reproduces.
    EXPECT_EQ(p->ConfigWebServices().Homologacao().SoapAction, "");
    // The address has to be the one to post to, without the query that asks for the service's
    // description.
    EXPECT_EQ(p->ConfigWebServices().Producao().Recepcionar.find("?wsdl"), std::string::npos);
  }
  TVexaNFSeX londrina;
  londrina.Configuracoes().Geral().SetCodigoMunicipio(4113700);
  EXPECT_EQ(londrina.Provider()->ConfigWebServices().Producao().Recepcionar,
            "https://iss.londrina.pr.gov.br/ws/v1_03/sigiss_ws.php");
  TVexaNFSeX nova;
  // A municipality of the other family, which must not be drawn into this one.
  nova.Configuracoes().Geral().SetCodigoMunicipio(3145208);
  EXPECT_NE(dynamic_cast<TVexaNFSeProviderSigCorp203*>(nova.Provider().get()), nullptr);
}

TEST(SigISSCatalogo, GeneratorSplitsSigcorpRowsAndSetsVersionsAndActions) {
  // The generator works from the shared table of families, so the test depends on that file being
  // available.
  QV_REQUIRE_SHARED("data/provider-families.md");
  testsupport::TempDir dir;
  const auto dados = dir / "data";
  std::filesystem::create_directories(dados);
  // The generator gets a single data directory, so the real table is put beside the two small
  // lists written below.
  std::filesystem::copy_file(testsupport::SharedDir() / "data" / "provider-families.md",
                             dados / "provider-families.md");
  testsupport::WriteFile(dados / "municipios.csv",
                         "ibge,uf,tom,nome\n3522604,SP,1,Itapira\n4113700,PR,2,Londrina\n4315602,RS,3,Rio Grande\n"
                         "3145208,MG,4,Nova Serrana\n3530706,SP,5,Mogi Guacu\n");
  const std::string colunas =
      "ibge,city,uf,provider_family,family_norm,version,prod_url,hom_url,namespace,family_source_repo,"
      "family_source_commit,url_source_repo,url_source_path,url_commit,n_source_rows,other_families_in_older_sources\n";
  // Each row shows one decision. An empty version gives no Versao line for Itapira but 1.01 for
  // Rio Grande; "103" gives 1.03 for Londrina; Nova Serrana, with an ".asmx" address, stays with
  // SigCorp although its source names the same family as Londrina; Mogi Guacu has a homologation
  // address alone and still gets 1.03.
  testsupport::WriteFile(
      dados / "providers-public.csv",
      colunas +
          "3522604,Itapira,SP,SIGCORP (SIGISS),SIGCORP,,https://itapira.teste/itapira/ws/sigiss_ws.php,,,r,c,r,p,c,1,\n"
          "4113700,Londrina,PR,SIGCORP_SIGISS,SIGCORP,103,https://iss.lon.teste/ws/v1_03/sigiss_ws.php?wsdl,"
          "http://t.lon.teste/ws/v1_03/sigiss_ws.php?wsdl,,r,c,r,p,c,1,\n"
          "4315602,Rio Grande,RS,SIGCORP_SIGISS,SIGCORP,,https://rg.teste/rg/ws/sigiss_ws.php,,,r,c,r,p,c,1,\n"
          "3145208,Nova Serrana,MG,SIGCORP_SIGISS,SIGCORP,,http://ns.teste/servico.asmx,,http://tempuri.org/,"
          "r,c,r,p,c,1,\n"
          "3530706,Mogi Guacu,SP,SIGCORP_SIGISS,SIGCORP,,,https://x.teste/v/ws/v1_03/sigiss_ws.php,,r,c,r,p,c,1,\n");
  std::string saida;
  // The paths are put in single quotes for the shell, and the output of the command is shown if it
  // fails, since nothing below can work without the generated file.
  ASSERT_EQ(testsupport::RunCommand(testsupport::PythonShell() + " '" +
                                        (testsupport::SourceDir() / "tools" / "gen_catalogo_municipios.py").string() +
                                        "' --data '" + dados.string() + "' --out '" + (dir / "cat.ini").string() + "'",
                                    &saida),
            0)
      << saida;
  const std::string ini = testsupport::ReadFile(dir / "cat.ini");
  // A section runs from its header to the next blank line. The last one may have none; the length
  // then becomes very large and substr stops at the end of the text. Line ends left over are
  // removed so that the comparison does not depend on the section's position.
  auto secao = [&](const std::string& nome) {
    const size_t i = ini.find("[" + nome + "]");
    if (i == std::string::npos) return std::string("<ausente>");
    std::string r = ini.substr(i, ini.find("\r\n\r\n", i) - i);
    while (r.ends_with("\r\n")) r.resize(r.size() - 2);
    return r;
  };
  // The common action is written once, in the section of the provider; Londrina's own section
  // repeats the key because its value is another one.
  EXPECT_EQ(secao("SigISS"), "[SigISS]\r\nProSoapAction=urn:sigiss_ws");
  EXPECT_EQ(secao("3522604"), "[3522604]\r\nNome=Itapira\r\nUF=SP\r\nProvedor=SigISS\r\n"
                              "ProRecepcionar=https://itapira.teste/itapira/ws/sigiss_ws.php");
  // Both addresses lose "?wsdl", and the comparison of the whole section also rules out lines that
  // should not be there.
  EXPECT_EQ(secao("4113700"), "[4113700]\r\nNome=Londrina\r\nUF=PR\r\nProvedor=SigISS\r\nVersao=1.03\r\n"
                              "ProRecepcionar=https://iss.lon.teste/ws/v1_03/sigiss_ws.php\r\n"
                              "HomRecepcionar=http://t.lon.teste/ws/v1_03/sigiss_ws.php\r\n"
                              "ProSoapAction=http://iss.londrina.pr.gov.br/ws/v1_03");
  EXPECT_EQ(secao("4315602"), "[4315602]\r\nNome=Rio Grande\r\nUF=RS\r\nProvedor=SigISS\r\nVersao=1.01\r\n"
                              "ProRecepcionar=https://rg.teste/rg/ws/sigiss_ws.php");
  // The last two rows are checked for one line each, as the rest of their sections is not the
  // subject here.
  EXPECT_NE(secao("3145208").find("Provedor=SigCorp"), std::string::npos) << secao("3145208");
  EXPECT_NE(secao("3530706").find("Versao=1.03"), std::string::npos) << secao("3530706");
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
