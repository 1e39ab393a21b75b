/*
 * Builds the invoice as a prefixed XML tree in Document(). GerarXml resets the document and the
 * alerts, creates the root, appends the fields one after another and calls GerarTomador, which
 * calls GerarEndereco, for the nested taker. The three share PrefixoPadrao, the prefix given to
 * elements as they are created, so the moment at which it changes decides the name of each
 * element. The static helpers derive the values that are not copied straight from the invoice: the
 * foreign mark, the document's element name and the split phone.
 */
#include "eGoverneISS.GravarXml.hpp"

#include "VexaNFSeXClass.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

// Occurrences of AddNode: written even when empty, or only when filled.
constexpr int16_t kSempre = 1;
constexpr int16_t kPreenchido = 0;
constexpr const char* kID = "#1";

constexpr int kCodigoPaisBrasil = 1058;

// The layout's flags are texts, which is why they are written as tcStr nodes with lengths 4 to 5.
const char* Booleano(bool b) { return b ? "true" : "false"; }

}  // namespace

std::string TNFSeW_eGoverneISS::TomadorEstrangeiro(const TDadosTomador& ATomador) {
  const TEndereco& e = ATomador.Endereco;
  const std::string pais = Trim(e.xPais);
  // The name settles the matter even against the code: "Brasil" with a foreign CodigoPais still
  // gives "false". Accents are removed before the comparison, which itself ignores case.
  if (!pais.empty()) return Booleano(!SameText(TiraAcentos(pais), "BRASIL"));
  // Zero or less means that no code was given, and the decision passes on to the taker's own mark.
  if (e.CodigoPais > 0) return Booleano(e.CodigoPais != kCodigoPaisBrasil);
  return Booleano(ATomador.TomadorExterior == snSim);
}

const char* TNFSeW_eGoverneISS::ElementoDocumento(const std::string& ACpfCnpj) {
  // An empty document also gives "CPF"; GerarXml avoids that case by leaving the whole group out.
  return OnlyNumber(ACpfCnpj).size() <= 11 ? "CPF" : "CNPJ";
}

void TNFSeW_eGoverneISS::DividirTelefone(const std::string& Telefone, std::string& DDD, std::string& Numero) {
  const std::string digitos = OnlyNumber(Telefone);
  // Only 10 or 11 digits yield an area code: "(011) 3456-7890" has 11 and gives "011", "(11)
  // 3456-7890" has 10 and gives "11". With 9 or 12 digits it stays empty.
  DDD = digitos.size() == 11 ? digitos.substr(0, 3) : digitos.size() == 10 ? digitos.substr(0, 2) : std::string();
  // The last eight digits are taken, matching the maximum length of "Telefone" in GerarTomador;
  // both examples above give "34567890".
  Numero = digitos.size() > 8 ? digitos.substr(digitos.size() - 8) : digitos;
}

bool TNFSeW_eGoverneISS::GerarXml() {
  if (!NFSe) throw EVexaNFSeException("TNFSeW_eGoverneISS.GerarXml: NFSe não informada");
  Configuracao();
  // Alerts and document are emptied so that a second run on the same writer does not mix with the
  // results of the first.
  ListaDeAlertas.clear();
  Document().Clear();

  // This prefix is meant for the root alone; it changes to "eis1" right after the root exists and
  // before any field is created.
  PrefixoPadrao = "eis";
  auto raiz = CreateElement("NotaFiscal");
  // This writes into the caller's invoice: number "000.123" with series "A" gives the ID
  // "000123A", keeping the leading zeros.
  NFSe->InfID.ID = OnlyNumber(NFSe->IdentificacaoRps.Numero) + NFSe->IdentificacaoRps.Serie;
  // The document takes ownership of the root, and n is only a borrowed pointer for appending the
  // fields.
  TVexaXmlNode* n = Document().SetRootElement(std::move(raiz));
  PrefixoPadrao = "eis1";

  const TNFSe& f = *NFSe;
  const auto& t = f.Tomador;
  const auto& v = f.Servico.Valores;
  const auto& cc = f.ConstrucaoCivil;
  // Computed once because two fields carry it: "SemIncidenciaISS" and "TomadorEstrangeiro" always
  // agree.
  const std::string estrangeiro = TomadorEstrangeiro(t);
  // The taker's group, and with it its e-mail, goes only with the taker's document: the
  // service is asked to notify the taker only when it is given the address.
  const bool comTomador = !t.IdentificacaoTomador.CpfCnpj.empty();
  const bool comRps = !f.IdentificacaoRps.Numero.empty();

  // The order of these calls is the order of the fields in the document, so a new field has to be
  // inserted at its alphabetical place, not at the end.
  n->AppendChild(AddNode(tcDe4, kID, "Aliquota", 1, 15, kSempre, v.Aliquota));
  n->AppendChild(AddNode(tcStr, kID, "Atividade", 1, 9, kSempre, f.Servico.ItemListaServico));
  // The place of service is filled from the taker's address, here and in the city, street and
  // state fields, even when the taker's group itself is left out.
  n->AppendChild(AddNode(tcStr, kID, "CEPPrestacaoServico", 1, 36, kSempre, t.Endereco.CEP));
  n->AppendChild(AddNodeCredencial(kID, "ChaveAutenticacao", 1, 36, kSempre, ChaveAcesso));
  n->AppendChild(AddNode(tcStr, kID, "CidadePrestacaoServico", 1, 36, kSempre, t.Endereco.xMunicipio));
  n->AppendChild(AddNode(tcStr, kID, "CodObra", 1, 15, kPreenchido, cc.CodigoObra));
  if (comRps) n->AppendChild(AddNode(tcDat, kID, "DataRecibo", 1, 10, kPreenchido, f.DataEmissaoRps));
  n->AppendChild(AddNode(tcStr, kID, "EnderecoPrestacaoServico", 1, 36, kSempre, t.Endereco.Endereco));
  n->AppendChild(AddNode(tcStr, kID, "EqptoRecibo", 1, 5, kPreenchido, f.EqptoRecibo));
  n->AppendChild(AddNode(tcStr, kID, "EstadoPrestacaoServico", 2, 2, kSempre, t.Endereco.UF));
  // Any value but snSim gives "true", so an invoice whose environment was never set is marked as a
  // test.
  n->AppendChild(AddNode(tcStr, kID, "Homologacao", 4, 5, kSempre, Booleano(f.Producao != snSim)));
  n->AppendChild(AddNode(tcStr, kID, "InformacoesAdicionais", 1, 2300, kPreenchido, f.OutrasInformacoes));
  n->AppendChild(AddNode(tcStr, kID, "NotaSubstituida", 1, 10, kPreenchido, f.NfseSubstituida));
  n->AppendChild(AddNode(tcStr, kID, "NotificarTomadorPorEmail", 4, 5, kSempre,
                         Booleano(comTomador && !t.Contato.Email.empty())));
  n->AppendChild(AddNode(tcStr, kID, "NumeroCDC", 1, 15, kPreenchido, cc.Art));
  n->AppendChild(AddNode(tcStr, kID, "NumeroCei", 1, 15, kPreenchido, cc.nCei));
  n->AppendChild(AddNode(tcStr, kID, "NumeroRecibo", 1, 15, kPreenchido, f.IdentificacaoRps.Numero));
  n->AppendChild(AddNode(tcStr, kID, "SemIncidenciaISS", 4, 5, kSempre, estrangeiro));
  n->AppendChild(
      AddNode(tcStr, kID, "SimplesNacional", 4, 5, kSempre, Booleano(f.OptanteSimplesNacional == snSim)));
  const bool retido = v.IssRetido == stRetencao;
  // The minimum length follows the text: "true" has 4 characters and "false" has 5.
  n->AppendChild(AddNode(tcStr, kID, "SubstituicaoTributaria", retido ? 4 : 5, 5, kSempre, Booleano(retido)));
  if (comTomador) n->AppendChild(GerarTomador());
  // GerarTomador leaves the prefix at "eis2"; without this line the remaining fields would be
  // created under the wrong one.
  PrefixoPadrao = "eis1";
  n->AppendChild(AddNode(tcStr, kID, "TomadorEstrangeiro", 4, 5, kSempre, estrangeiro));
  n->AppendChild(AddNode(tcDe2, kID, "Valor", 1, 15, kSempre, v.ValorServicos));
  n->AppendChild(AddNode(tcDe2, kID, "ValorCSLL", 1, 15, kPreenchido, v.ValorCsll));
  n->AppendChild(AddNode(tcDe2, kID, "ValorCOFINS", 1, 15, kPreenchido, v.ValorCofins));
  n->AppendChild(AddNode(tcDe2, kID, "ValorDeducao", 1, 15, kSempre, v.ValorDeducoes));
  n->AppendChild(AddNode(tcDe2, kID, "ValorINSS", 1, 15, kPreenchido, v.ValorInss));
  n->AppendChild(AddNode(tcDe2, kID, "ValorIR", 1, 15, kPreenchido, v.ValorIr));
  n->AppendChild(AddNode(tcDe2, kID, "ValorOutrosImpostos", 1, 15, kPreenchido, v.OutrasRetencoes));
  n->AppendChild(AddNode(tcDe2, kID, "ValorPisPasep", 1, 15, kPreenchido, v.ValorPis));
  n->AppendChild(AddNode(tcDe2, kID, "ValorRepasse", 1, 15, kPreenchido, v.ValorRepasse));
  return true;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_eGoverneISS::GerarTomador() {
  auto n = CreateElement("Tomador");
  // The switch stands after the creation of "Tomador", which thereby still gets "eis1", while its
  // fields and the address get "eis2". The caller has to set the prefix back.
  PrefixoPadrao = "eis2";
  const auto& t = NFSe->Tomador;
  const std::string& doc = t.IdentificacaoTomador.CpfCnpj;
  // The number's digits decide; it is written as stored.
  n->AppendChild(AddNode(tcStr, kID, ElementoDocumento(doc), 1, 14, kSempre, doc));
  std::string ddd, telefone;
  DividirTelefone(t.Contato.Telefone, ddd, telefone);
  n->AppendChild(AddNode(tcStr, kID, "DDD", 1, 3, kPreenchido, ddd));
  n->AppendChild(AddNode(tcStr, kID, "Email", 1, 120, kPreenchido, t.Contato.Email));
  n->AppendChild(GerarEndereco());
  n->AppendChild(AddNode(tcStr, kID, "InscricaoMunicipal", 1, 11, kPreenchido, t.IdentificacaoTomador.InscricaoMunicipal));
  n->AppendChild(AddNode(tcStr, kID, "Nome", 1, 120, kPreenchido, t.RazaoSocial));
  n->AppendChild(AddNode(tcStr, kID, "Telefone", 1, 8, kPreenchido, telefone));
  return n;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_eGoverneISS::GerarEndereco() {
  auto n = CreateElement("Endereco");
  const auto& e = NFSe->Tomador.Endereco;
  n->AppendChild(AddNode(tcStr, kID, "Bairro", 1, 50, kSempre, e.Bairro));
  // The postal code is reduced to digits to fit 8 characters, "80010-000" becoming "80010000",
  // whereas "CEPPrestacaoServico" carries it as stored.
  n->AppendChild(AddNode(tcStr, kID, "CEP", 1, 8, kSempre, OnlyNumber(e.CEP)));
  n->AppendChild(AddNode(tcStr, kID, "Cidade", 1, 50, kSempre, e.xMunicipio));
  n->AppendChild(AddNode(tcStr, kID, "Complemento", 1, 30, kPreenchido, e.Complemento));
  n->AppendChild(AddNode(tcStr, kID, "Estado", 2, 2, kSempre, e.UF));
  n->AppendChild(AddNode(tcStr, kID, "Logradouro", 1, 50, kSempre, e.Endereco));
  n->AppendChild(AddNode(tcStr, kID, "Numero", 1, 9, kSempre, e.Numero));
  n->AppendChild(AddNode(tcStr, kID, "Pais", 1, 8, kSempre, e.xPais));
  n->AppendChild(AddNode(tcStr, kID, "TipoLogradouro", 1, 10, kPreenchido, e.TipoLogradouro));
  return n;
}

}  // namespace vexa
